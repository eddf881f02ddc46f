// Reading the scene text whole, rewriting its camera record, and the checks that
// keep a protected or vanished file as it is.
#include "app/camera_saving.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "render/output_file.h"
#include "scene/camera_record.h"

namespace rt {

namespace {

std::optional<std::string> readWhole(const std::filesystem::path& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        error = "the file could not be read";
        return std::nullopt;
    }
    return text;
}

bool writeWhole(const std::filesystem::path& path, const std::string& text, mode_t mode,
                std::string& error) {
    const std::unique_ptr<OutputFile> output = OutputFile::create(path, error);
    if (!output) {
        return false;
    }
    // The scene keeps the permissions it had, not those of a new file.
    if (fchmod(fileno(output->stream()), mode & 07777) != 0 ||
        std::fwrite(text.data(), 1, text.size(), output->stream()) != text.size()) {
        error = std::strerror(errno);
        return false;
    }
    return output->commit(error);
}

} // namespace

bool saveCameraToSceneFile(const std::filesystem::path& path, const Camera& camera,
                           std::string& error) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        error = errno == ENOENT ? "the file is gone" : std::strerror(errno);
        return false;
    }
    // Write protection means "keep this one", also for a user whom it would not stop.
    if ((status.st_mode & 0222) == 0) {
        error = "the file is write-protected";
        return false;
    }
    const std::optional<std::string> text = readWhole(path, error);
    if (!text) {
        return false;
    }
    const CameraRewrite rewrite = withCameraRecord(*text, camera);
    if (!rewrite.text) {
        error = rewrite.error;
        return false;
    }
    return writeWhole(path, *rewrite.text, status.st_mode, error);
}

} // namespace rt
