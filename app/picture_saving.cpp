// The off-screen image's fitted part copied into a picture buffer, then written
// to a temporary file that replaces the target only when complete.
#include "app/picture_saving.h"

#include <algorithm>
#include <vector>

#include "render/image_writer.h"
#include "render/output_file.h"
#include "render/picture_buffer.h"

namespace rt {

namespace {

// False when there is no picture; the fitted size never exceeds the image's.
bool copyFittedPart(const OffscreenImage& image, PictureSize fitted, PictureBuffer& picture) {
    std::vector<std::uint32_t> pixels;
    const auto size = image.copyPixels(pixels);
    if (!size) {
        return false;
    }
    const int width = std::min(fitted.width, size->width);
    const int height = std::min(fitted.height, size->height);
    if (width <= 0 || height <= 0) {
        return false;
    }
    picture.startFrame(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixel(
                x, y,
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size->width) +
                       static_cast<std::size_t>(x)]);
        }
    }
    picture.finishFrame(width, height);
    return true;
}

} // namespace

bool savePicture(const OffscreenImage& image, PictureSize fitted, const std::filesystem::path& path,
                 std::string& error) {
    const std::optional<ImageFormat> format = imageFormatFor(path);
    if (!format) {
        error = "the name must end in .png or .ppm";
        return false;
    }
    PictureBuffer picture;
    if (!copyFittedPart(image, fitted, picture)) {
        error = "there is no picture yet";
        return false;
    }
    const std::unique_ptr<OutputFile> output = OutputFile::create(path, error);
    return output && writePicture(output->stream(), *format, picture, error) &&
           output->commit(error);
}

} // namespace rt
