// The temporary file is hidden in the target's own folder, so the final rename
// stays on one file system and replaces the target in a single step.
#include "render/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace rt {

namespace {

std::string lastError() {
    return std::strerror(errno);
}

// The process's umask as the kernel reports it. Reading it with umask() would
// set it for a moment, and a worker thread creating a file just then would get
// the wrong permissions.
std::optional<mode_t> umaskFromProc() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    return std::nullopt;
}

// Without /proc: the mask read while the program starts, before any thread exists.
const mode_t umaskAtStartUp = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}();

// The permissions of a file that did not exist before.
mode_t permissionsForNewFiles() {
    return 0666 & ~currentUmask();
}

// The longest file name the folder takes.
std::size_t longestNameIn(const std::filesystem::path& folder) {
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : std::size_t{NAME_MAX};
}

// "." + name + ".XXXXXX", the name cut short so that the whole stays within
// `longest` bytes (never in the middle of a UTF-8 character).
std::string temporaryName(const std::string& name, std::size_t longest) {
    constexpr std::string_view suffix = ".XXXXXX";
    const std::size_t room = longest - 1 - suffix.size();
    std::size_t kept = std::min(name.size(), room);
    while (kept > 0 && kept < name.size() &&
           (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    return "." + name.substr(0, kept) + std::string(suffix);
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

// A file its owner may not write, or this user may not, is kept, though the
// folder would let the rename replace it: write protection means "keep this one".
bool writeProtected(const std::filesystem::path& target, const struct stat& status) {
    return (status.st_mode & S_IWUSR) == 0 || access(target.c_str(), W_OK) != 0;
}

} // namespace

mode_t currentUmask() {
    return umaskFromProc().value_or(umaskAtStartUp);
}

std::unique_ptr<OutputFile> OutputFile::openSpecial(const std::filesystem::path& target,
                                                    std::string& error) {
    std::FILE* stream = std::fopen(target.c_str(), "wb");
    if (stream == nullptr) {
        error = lastError();
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(target, target, stream, true));
}

std::unique_ptr<OutputFile> OutputFile::create(const std::filesystem::path& requested,
                                               std::string& error) {
    // Followed through any link, as opening it follows them (/dev/stdout included).
    struct stat special {};
    if (stat(requested.c_str(), &special) == 0 && !S_ISREG(special.st_mode) &&
        !S_ISDIR(special.st_mode)) {
        return openSpecial(requested, error);
    }
    const std::filesystem::path target = resolvedTarget(requested);
    std::error_code statusError;
    if (std::filesystem::is_directory(target, statusError)) {
        error = "is a directory";
        return nullptr;
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string fileName = target.filename().string();
    const std::size_t longest = longestNameIn(folder);
    if (fileName.size() > longest) {
        error = "the name of " + std::to_string(fileName.size()) +
                " bytes is too long; the folder " + folder.string() + " takes at most " +
                std::to_string(longest);
        return nullptr;
    }
    struct stat existing {};
    const bool replacing = stat(target.c_str(), &existing) == 0;
    if (replacing && writeProtected(target, existing)) {
        error = "is write-protected";
        return nullptr;
    }
    // A replaced picture keeps its permission bits.
    const mode_t permissions =
        replacing ? static_cast<mode_t>(existing.st_mode & 0777) : permissionsForNewFiles();
    const std::string pattern = (folder / temporaryName(fileName, longest)).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        error = "cannot create a file in the folder " + folder.string() + ": " + lastError();
        return nullptr;
    }
    std::FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr || fchmod(descriptor, permissions) != 0) {
        error = lastError();
        if (stream != nullptr) {
            std::fclose(stream);
        } else {
            close(descriptor);
        }
        unlink(name.data());
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(target, name.data(), stream, false));
}

OutputFile::~OutputFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!committed_ && !direct_) {
        unlink(temporary_.c_str());
    }
}

bool OutputFile::commit(std::string& error) {
    // A write that failed before leaves its mark on the stream, and errno still tells
    // why. A device or pipe has no disk to flush to: fsync would only fail there.
    const bool flushed = !std::ferror(stream_) && std::fflush(stream_) == 0 &&
                         (direct_ || fsync(fileno(stream_)) == 0);
    const int flushError = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        error = std::strerror(flushed ? errno : flushError);
        return false;
    }
    if (!direct_ && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = lastError();
        return false;
    }
    committed_ = true;
    return true;
}

} // namespace rt
