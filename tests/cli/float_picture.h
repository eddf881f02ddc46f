// Floating-point pictures as the tests read them back: PFM by hand and OpenEXR
// through its library, both as rows of RGB floats from the top of the picture.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace rt::test {

struct FloatPicture {
    int width = 0;
    int height = 0;
    std::vector<float> rgb; // the top row first

    float at(int x, int y, int channel) const {
        return rgb[static_cast<std::size_t>((y * width + x) * 3 + channel)];
    }
    bool operator==(const FloatPicture&) const = default;
};

// Nothing when the file is not a little-endian colour PFM of the size its header gives.
std::optional<FloatPicture> readPfm(const std::filesystem::path& path);

// Nothing unless the file holds R, G and B channels of 32-bit floats.
std::optional<FloatPicture> readExr(const std::filesystem::path& path);

} // namespace rt::test
