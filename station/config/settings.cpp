// Storage of the settings records; the readers and writers fill them.
#include "settings.h"

CommonSettings CommonConfig{};
ProductSettings ProdInfo{};
PortSettings config{};
FixtureSlot fixtureParameters[2]{};
WorkstationSettings Workstation{};

std::string ProjectDir;
char CurrentProductName[128]{};
char ProductNameList[kMaxProducts][64]{};
std::uint16_t ProductTotal = 0;
std::string SystemConfigFileName;
char DataBase[36] = "REVEZA";
char UserID[36]{};
char password[16]{};
