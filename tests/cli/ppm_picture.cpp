// Reading binary PPM files strictly: exactly the header the renderer writes,
// "P6\nW H\n255\n", and exactly width * height * 3 bytes after it.
#include "ppm_picture.h"

#include <fstream>
#include <iterator>
#include <string>

namespace rt::test {

// Parses and indexes binary PPM files for the tests. readPpm accepts only a P6 header with maximum
// 255 and positive sizes, followed by exactly width * height * 3 bytes. at reads the three bytes
// starting at (y * width + x) * 3, row after row from the top, with no bounds check, so x and y
// must lie inside the picture.
Rgb PpmPicture::at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

std::optional<PpmPicture> readPpm(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    PpmPicture picture;
    int maximum = 0;
    if (!(file >> magic >> picture.width >> picture.height >> maximum) || magic != "P6" ||
        maximum != 255 || picture.width <= 0 || picture.height <= 0 || file.get() != '\n') {
        return std::nullopt;
    }
    picture.rgb.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const std::size_t expected =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
    if (picture.rgb.size() != expected) {
        return std::nullopt;
    }
    return picture;
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace rt::test
