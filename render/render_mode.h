// RenderMode: which picture a frame computes, the choice of the four render
// commands; the codes are those the application's commands map onto.
#pragma once

#include <cstdint>

namespace rt {

enum class RenderMode : std::uint32_t { Preview = 0, Render = 1, Normals = 2, Depth = 3 };

} // namespace rt
