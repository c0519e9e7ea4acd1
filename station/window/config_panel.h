// The configuration panel: panel 2 of ConfigPanel.ui beside MEID.ui, opened from the main
// window's Config menu beside the main panel (not modal). The operator picks the product
// and edits the station values of the product configuration file and the input mode;
// confirming writes the station and product files, reads every setting back and adapts
// the main panel. The panel always shows its English captions. It never shows the
// database password: its password field starts empty, and what is typed there becomes
// the new password, kept sealed in the product file.
//
// The settings records change in memory before any confirmation: picking a product reads
// its product configuration file at once, so a cycle started while the panel is open
// runs on the settings as they then stand. While a cycle runs, a pick and a confirmation
// are refused ("Note"), so that no cycle mixes the settings of two products.
#pragma once

// Menu callback of the main panel's configuration entry: on commit opens the panel,
// gives it its English captions and fills it from the settings; brings it to the front
// when it is open already. A panel file that cannot be loaded shows "Warning". Returns 0.
int ConfigPara(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Rebuilds the product list and sets every field from the settings records; the password
// field is emptied.
void UpdataConfigPanel();

// Rebuilds the product list: the products of ProductNameList, in reverse list order, and
// the current product chosen; a current product that is not listed is replaced by the
// first listed product.
void DynamicInsertCtrl();

// Product list callback: on commit takes the chosen product into CurrentProductName,
// reads its product configuration file and refills the panel. A name that cannot name a
// product folder is refused with "Warning", one during a cycle with "Note"; the choice
// then goes back. Returns 0.
int SwithcProduct(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// OK button callback: on commit writes the station file, the product configuration file
// (from the panel) and the input mode, reads the station, product and system settings
// files back and, when the system settings file reads, closes the panel and sets the main
// panel's station title and input mode. A failed read of the system settings file is
// undone (its values stay those read before) and shows "Note" / "Read system.ini fail"
// with what the read found missing or wrong;
// the panel stays open. Refused during a cycle ("Note"), and for a product name
// that cannot name a folder ("Warning"), before anything is written. Returns 0.
int ConfigOK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// CANCEL button callback, and closing the panel's window: on commit closes the panel
// without writing anything. Returns 0.
int ConfigCancel(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Gives the configuration panel its English captions and the English labels of the two
// input modes.
void RedrawConfigPanel();

// Writes the product configuration file, the station file and the input mode from the
// values on the open panel (station_files.h); the INI writer's result, 0 without a panel.
int ConfigFileWrite();

// The configuration panel's handle; 0 while it is closed.
int ConfigPanelHandle();

// Called after every settings read of a confirmation that succeeded, for the layers that
// keep settings of their own (the handset port pattern, the MEID input length).
using SettingsFollower = void (*)();
void InstallSettingsFollower(SettingsFollower follower);

// Asked before a pick or a confirmation: true while a test cycle runs, which then keeps
// the settings it started with.
using CycleRunningQuery = bool (*)();
void InstallCycleRunningQuery(CycleRunningQuery query);

// Closes the panel if it is open and forgets the installed follower and query.
void ResetConfigPanel();
