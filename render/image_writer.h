// Writing a rendered picture as PNG (through libpng) or binary PPM (P6), the
// format chosen by the output file's extension.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace rt {

class PictureBuffer;

enum class ImageFormat { Png, Ppm };

// .png or .ppm in any letter case; nothing for any other name.
std::optional<ImageFormat> imageFormatFor(const std::filesystem::path& path);

// Writes the fitted picture to `file`; on failure returns false and says why in `error`.
bool writePicture(std::FILE* file, ImageFormat format, const PictureBuffer& picture,
                  std::string& error);

} // namespace rt
