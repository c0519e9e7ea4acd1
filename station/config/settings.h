// The station's settings records: what the system settings file, the station file and the
// product configuration file hold for the current product. They live for the whole run,
// start zeroed, and are overwritten in place by each read; every part of the station reads
// a setting by its field name, which is its key in the files. A text field of width N
// holds at most N-1 characters and a terminator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct CommonSettings {
    int GPIB_control;
    int GPIBCardNo;
    int GPIB_Address;
    char MFGID[72];
    char LineNo[36];
};

struct ProductSettings {
    char ModelName[32];
    char ProjectName[36];
    int SNLength;
    int SNType;
    char SoftwareVersion[128];
    char SNPrefix[16];
    char ServerName[36];
    int MEIDlenth;
    int StationNo;
    int AutoAllocateMEID;
    int VBATCalEnable;
    int VbatADCChannel;
    int StandardLowVBATADC;
    int StandardHighVBATADC;
    int SetNormalMode;
    int VersionControl;
    int OffCurrentLowlimit;
    int OffCurrentHighlimit;
    int PowerOnCurrentLowLimit;
    int PowerOnCurrentHighLimit;
    int PowerOn_Press_Time;
    int PowerOn_Delay_Time;
    int RTCTest;
    int VChargerTest;
    int VChargeCurr_Lowlimit;
    int VChargeCurr_Highlimit;
    int PrintLabel;
    int Print15DigitMEID;
    int ConnectServer;
    int Language; // 1 English, 0 Chinese
    int AutoBackupData;
};

struct PortSettings {
    int ComPort;
};

// One instrument slot: GPIB board number and primary address. Slot 0 is the supply.
struct FixtureSlot {
    int GPIBCardNo;
    int GPIB_Address;
};

// Settings of this platform that the files may carry; each has a default and its absence
// never fails a read.
struct WorkstationSettings {
    std::string DiagPortPattern = "/dev/ttyUSB%d"; // "Common": device of a ComPort number
    // "Common": folder of the local MEID store. One folder of the workstation, whoever is
    // logged in, so that no login has a store of its own.
    std::string MEIDStoreDir = "/var/lib/meid/store";
    std::string SPC = "000000";    // product section: service programming code
    std::string StartKey = "F5";   // "Common": the key that starts an allocated cycle
    double VerdictHoldSeconds = 0; // "Common": a verdict's time before the ready state; 0 keeps it
};

constexpr int kMaxProducts = 32;

extern CommonSettings CommonConfig;
extern ProductSettings ProdInfo;
extern PortSettings config;
extern FixtureSlot fixtureParameters[2];
extern WorkstationSettings Workstation;

extern std::string ProjectDir; // the folder that holds the program
extern char CurrentProductName[128];
extern char ProductNameList[kMaxProducts][64];
extern std::uint16_t ProductTotal;
extern std::string SystemConfigFileName; // the system settings file last read
extern char DataBase[36];                // production database name
extern char UserID[36];
extern char (&password)[16]; // in guarded memory (password_protection.h)

// Puts every record and global above back to its state at program start (zeroed, the
// built-in database name, the platform defaults of Workstation).
void ResetSettings();

// True for a name of the product-name rule (product_name.h), the one of the SQL library
// and the pool tool too; such a name stands as one folder or file name inside the config
// folder.
bool IsPlainName(std::string_view name);

// Path of a file of the current product: ProjectDir/config/<product>/<product><suffix>,
// for example "_system.ini" or "_config.txt".
std::string ProductFilePath(std::string_view product, std::string_view suffix);

// Path of the station file ProjectDir/cfg.cfg.
std::string StationFilePath();
