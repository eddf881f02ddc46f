// PNG through libpng's simplified writer, PPM by hand: a short header, then
// the rows of RGB bytes.
#include "render/image_writer.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "render/picture_buffer.h"

namespace rt {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool writePng(std::FILE* file, const PictureBuffer& picture, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_RGB;
    const auto rowStride = static_cast<png_int_32>(picture.stride()); // in channels
    if (!png_image_write_to_stdio(&image, file, 0, picture.row(0), rowStride, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool writePpm(std::FILE* file, const PictureBuffer& picture, std::string& error) {
    bool written = std::fprintf(file, "P6\n%d %d\n255\n", picture.width(), picture.height()) > 0;
    const auto rowBytes = static_cast<std::size_t>(picture.width()) * 3;
    for (int y = 0; written && y < picture.height(); ++y) {
        written = std::fwrite(picture.row(y), 1, rowBytes, file) == rowBytes;
    }
    if (!written) {
        error = std::strerror(errno);
    }
    return written;
}

} // namespace

std::optional<ImageFormat> imageFormatFor(const std::filesystem::path& path) {
    const std::string extension = lowerCase(path.extension().string());
    if (extension == ".png") {
        return ImageFormat::Png;
    }
    if (extension == ".ppm") {
        return ImageFormat::Ppm;
    }
    return std::nullopt;
}

bool writePicture(std::FILE* file, ImageFormat format, const PictureBuffer& picture,
                  std::string& error) {
    switch (format) {
    case ImageFormat::Png:
        return writePng(file, picture, error);
    case ImageFormat::Ppm:
        return writePpm(file, picture, error);
    }
    error = "unknown picture format";
    return false;
}

} // namespace rt
