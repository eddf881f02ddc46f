// The file is read in pieces up to the size limit; the scene is then read from
// a string stream, which can be searched again for the place of a problem.
#include "cluster/scene_bytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace rt {

namespace {

LoadReport unopened(std::string why) {
    LoadReport report;
    report.opened = false;
    report.openError = std::move(why);
    return report;
}

} // namespace

LoadReport readSceneBytes(const std::filesystem::path& path, std::string& bytes) {
    bytes.clear();
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return unopened("is a directory");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return unopened(std::strerror(errno));
    }
    LoadReport report;
    constexpr std::size_t PIECE = 1 << 16;
    while (file) {
        if (bytes.size() >= MAX_SCENE_BYTES) {
            bytes.clear();
            return unopened("larger than the 1 GiB a scene may have");
        }
        const std::size_t start = bytes.size();
        bytes.resize(start + PIECE);
        file.read(bytes.data() + start, PIECE);
        bytes.resize(start + static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad()) {
        report.problem = LoadProblem{0, 0, "readable input (the read failed)"};
    }
    return report;
}

LoadReport loadSceneBytes(const std::string& bytes, Scene& scene) {
    std::istringstream input(bytes);
    return readScene(input, scene);
}

} // namespace rt
