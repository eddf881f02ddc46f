// The render modes' names as the user sees them: in the status bar, and in
// lower case in the names suggested for saved pictures.
#pragma once

#include "render/render_mode.h"

namespace rt {

inline const char* renderModeName(RenderMode mode) {
    switch (mode) {
    case RenderMode::Preview:
        return "Preview";
    case RenderMode::Render:
        return "Render";
    case RenderMode::Normals:
        return "Normals";
    case RenderMode::Depth:
        return "Depth";
    }
    return "";
}

} // namespace rt
