// The check marks of the lighting, shadow and anti-aliasing items, read from the
// option flags that the render workers read: the flags decide, never the menu.
#pragma once

#include <atomic>

#include "app/main_menu.h"
#include "shading/render_options.h"

namespace rt {

// The flag that a lighting item switches; nothing for any other identifier.
std::atomic<bool>* lightingFlag(RenderOptions& options, int identifier);

// Sets every lighting, shadow and anti-aliasing item's mark from the flags.
void showOptionMarks(const MenuActions& actions, RenderOptions& options);

} // namespace rt
