// PFM read byte by byte (its rows run from the bottom up); OpenEXR through its
// scan-line reader, with the channel types checked.
#include "float_picture.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>

#include <bit>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace rt::test {

// The header's four fields are read as whitespace-separated text; a negative scale marks
// little-endian data, and the single byte after it must be '\n'. The rest must hold exactly width
// * 3 * height floats: a 2 x 3 picture needs 6 * 3 * 4 = 72 bytes.
std::optional<FloatPicture> readPfm(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    FloatPicture picture;
    double scale = 0;
    file >> magic >> picture.width >> picture.height >> scale;
    if (!file || magic != "PF" || scale >= 0 || file.get() != '\n' || picture.width <= 0 ||
        picture.height <= 0) {
        return std::nullopt;
    }
    const std::string data{std::istreambuf_iterator<char>(file), {}};
    const auto rowFloats = static_cast<std::size_t>(picture.width) * 3;
    if (data.size() != rowFloats * static_cast<std::size_t>(picture.height) * sizeof(float)) {
        return std::nullopt;
    }
    picture.rgb.resize(rowFloats * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        // Rows are stored from the bottom up, so row y = 0 of the result is read from the last
        // stored row, height - 1.
        const char* from = data.data() + static_cast<std::size_t>(picture.height - 1 - y) *
                                             rowFloats * sizeof(float);
        for (std::size_t i = 0; i < rowFloats; ++i) {
            std::uint32_t bits = 0;
            // Bytes are joined from the highest address down, so the first byte in the file ends
            // up least significant whatever the host's byte order.
            for (int b = 3; b >= 0; --b) { // little-endian on any machine
                bits = (bits << 8) |
                       static_cast<unsigned char>(from[i * 4 + static_cast<std::size_t>(b)]);
            }
            // The 32 bits are taken as a float unchanged.
            picture.rgb[static_cast<std::size_t>(y) * rowFloats + i] = std::bit_cast<float>(bits);
        }
    }
    return picture;
}

// OpenEXR reports errors by throwing; any exception becomes an empty result.
std::optional<FloatPicture> readExr(const std::filesystem::path& path) {
    try {
        Imf::InputFile file(path.c_str());
        const Imath::Box2i window = file.header().dataWindow();
        FloatPicture picture;
        // The data window's corners are inclusive: a window from 0 to 23 gives 24 pixels.
        picture.width = window.max.x - window.min.x + 1;
        picture.height = window.max.y - window.min.y + 1;
        picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height) * 3);
        Imf::FrameBuffer frame;
        const char* names[3] = {"R", "G", "B"};
        for (int c = 0; c < 3; ++c) {
            const Imf::Channel* channel = file.header().channels().findChannel(names[c]);
            // A missing channel, or one stored as half or uint, yields nothing.
            if (channel == nullptr || channel->type != Imf::FLOAT) {
                return std::nullopt;
            }
            // Channels are interleaved as R, G, B: channel c starts at float c, with a stride of 3
            // floats between pixels and 3 * width floats between rows.
            char* first = reinterpret_cast<char*>(picture.rgb.data() + c);
            frame.insert(names[c],
                         Imf::Slice(Imf::FLOAT, first, 3 * sizeof(float),
                                    3 * sizeof(float) * static_cast<std::size_t>(picture.width)));
        }
        file.setFrameBuffer(frame);
        file.readPixels(window.min.y, window.max.y);
        return picture;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace rt::test
