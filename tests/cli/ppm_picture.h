// Binary PPM pictures as the tests read them: size and RGB bytes, with the
// pixel at (x, y) as three channel values.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace rt::test {

using Rgb = std::array<int, 3>;

struct PpmPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb at(int x, int y) const;
    bool operator==(const PpmPicture&) const = default;
};

// Nothing when the file is missing or is not a binary PPM with maximum value 255.
std::optional<PpmPicture> readPpm(const std::filesystem::path& path);

// The file's bytes; empty when it cannot be read.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path);

} // namespace rt::test
