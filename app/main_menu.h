// The menu bar: seven drop-downs whose items carry their command identifiers,
// built from one table in on-screen order.
#pragma once

#include <map>

class QAction;
class QMenuBar;

namespace rt {

using MenuActions = std::map<int, QAction*>;

// Fills `menuBar` with "File", "Render", "Shadows", "Options", "Anti-Aliasing", "Camera"
// and "View"
// and gives each item's action by identifier. Check marks and greyed states are
// left to the caller, who owns the flags they show.
MenuActions buildMainMenu(QMenuBar& menuBar);

} // namespace rt
