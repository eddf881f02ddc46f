// The off-screen image's fitted part (its packed pixels, or its linear colours for
// PFM and OpenEXR) copied into a picture buffer, then written to a temporary file
// that replaces the target only when complete.
#include "app/picture_saving.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "render/image_writer.h"
#include "render/output_file.h"
#include "render/picture_buffer.h"

namespace rt {

namespace {

// The fitted part's size, or nothing when there is no picture; the fitted size
// never exceeds the image's.
std::optional<PictureSize> fittedPart(PictureSize fitted, std::optional<PictureSize> image) {
    if (!image) {
        return std::nullopt;
    }
    // Clamping to both sizes keeps every later index inside the copied buffer. For example, fitted
    // 800×600 against a 640×480 image gives a 640×480 part, and a zero or negative side gives
    // nothing.
    const PictureSize part{std::min(fitted.width, image->width),
                           std::min(fitted.height, image->height)};
    if (part.width <= 0 || part.height <= 0) {
        return std::nullopt;
    }
    return part;
}

// Copies the whole image once, then takes the part pixel by pixel. Rows step by the image's full
// width, not the part's: with width 640, pixel (3, 2) is element 2·640+3 = 1283.
bool copyFittedPixels(const OffscreenImage& image, PictureSize fitted, PictureBuffer& picture) {
    std::vector<std::uint32_t> pixels;
    const auto size = image.copyPixels(pixels);
    const auto part = fittedPart(fitted, size);
    if (!part) {
        return false;
    }
    picture.startFrame(part->width, part->height);
    for (int y = 0; y < part->height; ++y) {
        for (int x = 0; x < part->width; ++x) {
            picture.setPixel(
                x, y,
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size->width) +
                       static_cast<std::size_t>(x)]);
        }
    }
    picture.finishFrame(part->width, part->height);
    return true;
}

// Colours are three floats per pixel, so one image row spans 3·width floats. Each part row is
// copied in one call from the start of its image row, taking only part->width pixels.
bool copyFittedColours(const OffscreenImage& image, PictureSize fitted, PictureBuffer& picture) {
    std::vector<float> colours;
    const auto size = image.copyColours(colours);
    const auto part = fittedPart(fitted, size);
    if (!part) {
        return false;
    }
    // The linear-colour mode is switched on before the frame starts and before any row is copied
    // into it.
    picture.keepLinearColours(true);
    picture.startFrame(part->width, part->height);
    const std::size_t imageRow = 3 * static_cast<std::size_t>(size->width);
    for (int y = 0; y < part->height; ++y) {
        picture.copyColourRows(y, 1, part->width,
                               colours.data() + static_cast<std::size_t>(y) * imageRow);
    }
    picture.finishFrame(part->width, part->height);
    return true;
}

} // namespace

bool savePicture(const OffscreenImage& image, PictureSize fitted, const std::filesystem::path& path,
                 std::string& error) {
    // The format comes from the extension alone. It is checked before anything is copied or any
    // file is created, so a bad name touches nothing on disk.
    const std::optional<ImageFormat> format = imageFormatFor(path);
    if (!format) {
        error = "the name must end in .png, .ppm, .pfm or .exr";
        return false;
    }
    PictureBuffer picture;
    const bool copied = holdsLinearColours(*format) ? copyFittedColours(image, fitted, picture)
                                                    : copyFittedPixels(image, fitted, picture);
    if (!copied) {
        error = "there is no picture yet";
        return false;
    }
    // Each step runs only if the one before it succeeded, and a failing step fills `error`. Only
    // commit replaces the target.
    const std::unique_ptr<OutputFile> output = OutputFile::create(path, error);
    return output && writePicture(output->stream(), *format, picture, error) &&
           output->commit(error);
}

} // namespace rt
