// The registry of the panel layer's loaded panels, which its files share (panel.h is the
// layer's interface): for each handle its window, its numbered controls with their caption
// labels and callbacks, its menu-bar entries and its close and key callbacks, and the
// lookups of a panel, control or menu entry by number. Callbacks are looked up when an
// event arrives, so a callback installed after loading, or a panel discarded meanwhile,
// is always seen as it is now.
#pragma once

#include "panel.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace panel_registry {

struct Control {
    QPointer<QWidget> widget;
    QPointer<QLabel> caption; // the label whose buddy the control is, when there is one
    CtrlCallback callback = nullptr;
    void* callbackData = nullptr;
    bool Gone() const { return widget.isNull(); }
};

struct MenuEntry {
    QPointer<QAction> action;
    CtrlCallback callback = nullptr;
    void* callbackData = nullptr;
    bool Gone() const { return action.isNull(); }
};

struct Panel {
    QPointer<QWidget> window;
    int parent = 0;
    std::map<int, Control> controls;
    std::map<int, MenuEntry> menus;
    CtrlCallback closeCallback = nullptr;
    void* closeData = nullptr;
    CtrlCallback keyCallback = nullptr;
    void* keyData = nullptr;
};

struct UiState {
    std::map<int, Panel> panels;
    int nextHandle = 1;
    int startDepth = 0;
    QApplication* ownApplication = nullptr; // the application StartUserInterface made, if any
    int argc = 0;
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    std::vector<std::function<void()>> pendingCalls;
    int callbackDepth = 0; // callbacks running now; a panel discarded inside one is deleted later
};

UiState& State();

// The panel of the handle; nullptr when there is none or its window is gone.
Panel* FindPanel(int panel);

// Finds a control or menu entry of the panel (member is the panel's table of them);
// result is kUiOk, kUiNoSuchPanel or kUiNoSuchControl.
template <class Item>
Item* FindItem(std::map<int, Item> Panel::*member, int panel, int id, int& result)
{
    Panel* p = FindPanel(panel);
    if (p == nullptr) {
        result = kUiNoSuchPanel;
        return nullptr;
    }
    auto& items = p->*member;
    const auto it = items.find(id);
    if (it == items.end() || it->second.Gone()) {
        result = kUiNoSuchControl;
        return nullptr;
    }
    result = kUiOk;
    return &it->second;
}

// Result kUiOk, kUiNoSuchPanel or kUiNoSuchControl.
Control* FindControl(int panel, int control, int& result);
MenuEntry* FindMenuEntry(int panel, int entry, int& result);

// Runs fn on the control's widget when it is a W; the result of fn, or why it could not run.
template <class W, class Fn>
int WithWidget(int panel, int control, Fn&& fn)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    W* widget = qobject_cast<W*>(c->widget.data());
    if (widget == nullptr) return kUiWrongKind;
    return fn(*widget);
}

// A colour of the panel layer is 0xRRGGBB.
inline bool IsColor(int color)
{
    return color >= 0 && color <= 0xFFFFFF;
}

inline QColor ColorOf(int color)
{
    return QColor::fromRgb(static_cast<QRgb>(color) | 0xFF000000u);
}

} // namespace panel_registry
