// The Qt widgets behind panel handles and control numbers, for tests that act as the
// operator (clicks, keys, closing the window) through real Qt events. Station code uses
// panel.h only.
#pragma once

class QAction;
class QWidget;

// The panel's window; nullptr for an unknown handle.
QWidget* PanelWindow(int panel);
// The control's widget; nullptr for an unknown panel or control.
QWidget* CtrlWidget(int panel, int control);
// The menu-bar entry's action; nullptr for an unknown panel or entry.
QAction* MenuEntryAction(int panel, int entry);
