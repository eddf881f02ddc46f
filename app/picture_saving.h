// Saving the fitted part of the off-screen image as a PNG, PPM, PFM or OpenEXR
// file, through the same write-then-rename picture files as the headless renderer.
#pragma once

#include <filesystem>
#include <string>

#include "render/frame_loop.h"
#include "render/offscreen_image.h"

namespace rt {

// Writes the `fitted` top-left part of `image` to `path` (its extension names the
// format). On failure returns false, says why in `error` and leaves `path` as it was.
bool savePicture(const OffscreenImage& image, PictureSize fitted, const std::filesystem::path& path,
                 std::string& error);

} // namespace rt
