// Writing a rendered picture as PNG (through libpng), binary PPM (P6), or the
// linear colours as PFM or OpenEXR, the format chosen by the file's extension.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace rt {

class PictureBuffer;

enum class ImageFormat { Png, Ppm, Pfm, Exr };

// .png, .ppm, .pfm or .exr in any letter case; nothing for any other name.
std::optional<ImageFormat> imageFormatFor(const std::filesystem::path& path);

// Whether the format holds each pixel's linear colour (32-bit floats, not limited
// to 0..1) rather than the packed 8-bit pixel; its picture must keep linear colours.
constexpr bool holdsLinearColours(ImageFormat format) {
    return format == ImageFormat::Pfm || format == ImageFormat::Exr;
}

// Writes the fitted picture to `file`; on failure returns false and says why in `error`.
bool writePicture(std::FILE* file, ImageFormat format, const PictureBuffer& picture,
                  std::string& error);

} // namespace rt
