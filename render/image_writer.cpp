// PNG through libpng's simplified writer, OpenEXR through its library, PPM and
// PFM by hand: a short header, then the rows of RGB bytes or floats.
#include "render/image_writer.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfOutputFile.h>
#include <png.h>
#include <sys/types.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "render/picture_buffer.h"

namespace rt {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The simplified writer needs a zeroed png_image with its version set before any other field is
// read; the pixels come straight from the buffer's packed rows, with no copy.
bool writePng(std::FILE* file, const PictureBuffer& picture, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_RGB;
    const auto rowStride = static_cast<png_int_32>(picture.stride()); // in channels
    // The row stride counts components rather than bytes, so the buffer's stride in channels is
    // passed unchanged; the null colour map suits a format without one.
    if (!png_image_write_to_stdio(&image, file, 0, picture.row(0), rowStride, nullptr)) {
        // On failure libpng leaves its reason in image.message, which is copied out before
        // png_image_free releases what the failed write still holds.
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool writePpm(std::FILE* file, const PictureBuffer& picture, std::string& error) {
    // Only width * 3 bytes of each row are written, so any padding the stride adds past them never
    // reaches the file; `written` ends the loop at the first failed call.
    bool written = std::fprintf(file, "P6\n%d %d\n255\n", picture.width(), picture.height()) > 0;
    const auto rowBytes = static_cast<std::size_t>(picture.width()) * 3;
    for (int y = 0; written && y < picture.height(); ++y) {
        written = std::fwrite(picture.row(y), 1, rowBytes, file) == rowBytes;
    }
    if (!written) {
        // errno comes from whichever stdio call failed first, the header's or a row's.
        error = std::strerror(errno);
    }
    return written;
}

// PFM: "PF", the size, a negative scale for little-endian floats, then the rows
// from the bottom of the picture to its top.
bool writePfm(std::FILE* file, const PictureBuffer& picture, std::string& error) {
    bool written = std::fprintf(file, "PF\n%d %d\n-1.0\n", picture.width(), picture.height()) > 0;
    const auto rowFloats = static_cast<std::size_t>(picture.width()) * 3;
    std::vector<float> row(rowFloats);
    for (int y = picture.height() - 1; written && y >= 0; --y) {
        // Each row is copied into a scratch vector, so the byte swap below never alters the
        // picture itself.
        std::memcpy(row.data(), picture.colourRow(y), rowFloats * sizeof(float));
        // On a big-endian host every float's bytes are reversed, so the file holds the
        // little-endian values its negative scale promises.
        if constexpr (std::endian::native == std::endian::big) {
            for (float& value : row) {
                value =
                    std::bit_cast<float>(__builtin_bswap32(std::bit_cast<std::uint32_t>(value)));
            }
        }
        written = std::fwrite(row.data(), sizeof(float), rowFloats, file) == rowFloats;
    }
    if (!written) {
        error = std::strerror(errno);
    }
    return written;
}

// OpenEXR's output stream over the temporary file that OutputFile opened.
class StdioOutput : public Imf::OStream {
public:
    explicit StdioOutput(std::FILE* file) : Imf::OStream("picture"), file_(file) {}

    // A short write throws; the exception passes through OpenEXR to writeExr's catch, which turns
    // it into the error text.
    void write(const char c[], int n) override {
        if (std::fwrite(c, 1, static_cast<std::size_t>(n), file_) != static_cast<std::size_t>(n)) {
            throw std::runtime_error(std::strerror(errno));
        }
    }
    // ftello and fseeko take off_t rather than long, so positions past the range of long still
    // work when OpenXR seeks within the file.
    std::uint64_t tellp() override { return static_cast<std::uint64_t>(ftello(file_)); }
    void seekp(std::uint64_t position) override {
        if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) {
            throw std::runtime_error(std::strerror(errno));
        }
    }

private:
    std::FILE* file_;
};

// OpenEXR: three 32-bit float channels R, G, B, read straight from the buffer's rows.
bool writeExr(std::FILE* file, const PictureBuffer& picture, std::string& error) {
    try {
        Imf::Header header(picture.width(), picture.height());
        Imf::FrameBuffer frame;
        // Each slice starts at its channel inside row 0 and steps 12 bytes per pixel and stride *
        // 4 bytes per row: with a stride of 300 floats, G of pixel (5, 2) is read at base + 4 + 60
        // + 2400.
        const char* base = reinterpret_cast<const char*>(picture.colourRow(0));
        const std::size_t pixelBytes = 3 * sizeof(float);
        const std::size_t rowBytes = picture.stride() * sizeof(float);
        const char* names[3] = {"R", "G", "B"};
        for (std::size_t channel = 0; channel < 3; ++channel) {
            header.channels().insert(names[channel], Imf::Channel(Imf::FLOAT));
            frame.insert(names[channel],
                         Imf::Slice(Imf::FLOAT, const_cast<char*>(base + channel * sizeof(float)),
                                    pixelBytes, rowBytes));
        }
        StdioOutput stream(file);
        Imf::OutputFile exr(stream, header);
        exr.setFrameBuffer(frame);
        // All scanlines go out in one call, from the frame buffer set just above.
        exr.writePixels(picture.height());
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

} // namespace

std::optional<ImageFormat> imageFormatFor(const std::filesystem::path& path) {
    // The extension keeps its dot and is compared in lower case, so "shot.EXR" gives ".exr" and a
    // name without an extension gives "" and no format.
    const std::string extension = lowerCase(path.extension().string());
    if (extension == ".png") {
        return ImageFormat::Png;
    }
    if (extension == ".ppm") {
        return ImageFormat::Ppm;
    }
    if (extension == ".pfm") {
        return ImageFormat::Pfm;
    }
    if (extension == ".exr") {
        return ImageFormat::Exr;
    }
    return std::nullopt;
}

bool writePicture(std::FILE* file, ImageFormat format, const PictureBuffer& picture,
                  std::string& error) {
    // Checked before anything is written, so a refused picture leaves the file untouched.
    if (holdsLinearColours(format) && !picture.keepsLinearColours()) {
        error = "the picture kept no linear colours";
        return false;
    }
    switch (format) {
    case ImageFormat::Png:
        return writePng(file, picture, error);
    case ImageFormat::Ppm:
        return writePpm(file, picture, error);
    case ImageFormat::Pfm:
        return writePfm(file, picture, error);
    case ImageFormat::Exr:
        return writeExr(file, picture, error);
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer.
    error = "unknown picture format";
    return false;
}

} // namespace rt
