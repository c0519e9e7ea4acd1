// Resource and control numbers of the station's panels, as the Designer files carry them
// in their "panelId", "ctrlId" and "menuId" properties.
#pragma once

// The main panel, resource 1 of MEID.ui in the program's folder.
namespace MainPanel {
inline constexpr const char* kFile = "MEID.ui";
inline constexpr int kResource = 1;

inline constexpr int kLastMEID = 2;      // text display: the last MEID handled
inline constexpr int kInputMEID = 3;     // text entry box: the MEID input, at most MEIDlenth characters
inline constexpr int kResultTable = 5;   // table: step number, step text, result
inline constexpr int kPassCount = 6;     // text display: passed cycles
inline constexpr int kFailCount = 7;     // text display: failed cycles
inline constexpr int kFailCaption = 8;   // text display: "FAIL" beside the fail count
inline constexpr int kRatio = 9;         // text display: pass ratio in percent
inline constexpr int kRatioCaption = 10; // text display: "Ratio" beside the ratio
inline constexpr int kVerdict = 11;      // text display: "Testing", "PASS" or "FAIL", coloured
inline constexpr int kPassCaption = 12;  // text display: "PASS" beside the pass count
inline constexpr int kStationTitle = 14; // captioned element: the station title
inline constexpr int kStart = 16;        // button: Start
inline constexpr int kPrintLabel = 17;   // button: print label
inline constexpr int kStatusLine = 18;   // text display: what the station does or the operator does next
inline constexpr int kCauseLine = 19;    // text display: cause and remedy of the last failure
inline constexpr int kOffCurrent = 20;   // text display: the off current, captioned
inline constexpr int kOffLimits = 21;    // text display: its limits and unit
inline constexpr int kOffBar = 22;       // bar: the off current between its limits
inline constexpr int kOnCurrent = 23;    // text display: the power-on current, captioned
inline constexpr int kOnLimits = 24;     // text display: its limits and unit
inline constexpr int kOnBar = 25;        // bar: the power-on current between its limits
inline constexpr int kMeasurements = 29; // captioned group: the measurement panel
inline constexpr int kYieldCaption = 30; // text display: "Yield today" beside the yields
inline constexpr int kYield = 31;        // text display: first-pass and final yield of the day

inline constexpr int kConfigMenu = 2; // menu-bar entry: the configuration panel
inline constexpr int kStartMenu = 3;  // menu-bar entry: a cycle that needs the database
inline constexpr int kQuitMenu = 4;   // menu-bar entry: ends the program
} // namespace MainPanel

// The configuration panel, resource 2 of ConfigPanel.ui beside MEID.ui.
namespace ConfigPanel {
inline constexpr const char* kFile = "ConfigPanel.ui";
inline constexpr int kResource = 2;

inline constexpr int kComPort = 2;          // numeric field: ComPort
inline constexpr int kMFGID = 3;            // text entry box: MFGID
inline constexpr int kSNPrefix = 4;         // text entry box: SNPrefix
inline constexpr int kLineNo = 5;           // text entry box: LineNo
inline constexpr int kProduct = 6;          // list: the products, label and value the name
inline constexpr int kOK = 7;               // button: confirms
inline constexpr int kCancel = 8;           // button: closes without writing
inline constexpr int kGPIBAddress = 9;      // numeric field: GPIB_Address
inline constexpr int kGPIBCard = 10;        // numeric field: GPIBCardNo
inline constexpr int kSNLength = 11;        // numeric field: SNLength
inline constexpr int kSoftwareVersion = 12; // text entry box: SoftwareVersion
inline constexpr int kServerName = 13;      // text entry box: ServerName
inline constexpr int kInputMode = 14;       // list: AutoAllocateMEID, "Auto" 1 and "Scan" 0
inline constexpr int kPassword = 15;        // text entry box: a new database password, never shown
} // namespace ConfigPanel
