// The registry of loaded panels; see panel_registry.h.
#include "panel_registry.h"

namespace panel_registry {

UiState& State()
{
    // Built on the first call, so a call posted before the window system starts already finds it.
    static UiState state;
    return state;
}

Panel* FindPanel(int panel)
{
    auto& panels = State().panels;
    const auto it = panels.find(panel);
    // The entry can outlast its window: the pointer turns null when Qt deletes it.
    return it == panels.end() || it->second.window.isNull() ? nullptr : &it->second;
}

Control* FindControl(int panel, int control, int& result)
{
    return FindItem(&Panel::controls, panel, control, result);
}

MenuEntry* FindMenuEntry(int panel, int entry, int& result)
{
    return FindItem(&Panel::menus, panel, entry, result);
}

} // namespace panel_registry
