// The temporary file is hidden in the target's own folder, so the final rename
// stays on one file system and replaces the target in a single step.
#include "render/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace rt {

namespace {

std::string lastError() {
    return std::strerror(errno);
}

// mkstemp makes the file readable by its owner only; a picture gets the usual
// permissions that the process's umask allows. (Reading the umask briefly
// changes it, so this runs before any worker thread exists.)
mode_t permissionsForNewFiles() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A symbolic link is followed, so that the picture replaces the file it points to.
std::filesystem::path resolvedTarget(const std::filesystem::path& target) {
    std::error_code error;
    if (std::filesystem::is_symlink(target, error)) {
        const std::filesystem::path real = std::filesystem::weakly_canonical(target, error);
        if (!error) {
            return real;
        }
    }
    return target;
}

} // namespace

std::unique_ptr<OutputFile> OutputFile::create(const std::filesystem::path& requested,
                                               std::string& error) {
    const std::filesystem::path target = resolvedTarget(requested);
    std::error_code statusError;
    if (std::filesystem::is_directory(target, statusError)) {
        error = "is a directory";
        return nullptr;
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string hiddenName = ".";
    hiddenName += target.filename().string();
    hiddenName += ".XXXXXX";
    const std::string pattern = (folder / hiddenName).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        error = "cannot create a file in the folder " + folder.string() + ": " + lastError();
        return nullptr;
    }
    std::FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr || fchmod(descriptor, permissionsForNewFiles()) != 0) {
        error = lastError();
        if (stream != nullptr) {
            std::fclose(stream);
        } else {
            close(descriptor);
        }
        unlink(name.data());
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(target, name.data(), stream));
}

OutputFile::~OutputFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!committed_) {
        unlink(temporary_.c_str());
    }
}

bool OutputFile::commit(std::string& error) {
    const bool flushed = std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        error = std::strerror(flushed ? errno : flushError);
        return false;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = lastError();
        return false;
    }
    committed_ = true;
    return true;
}

} // namespace rt
