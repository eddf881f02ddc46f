// OutputFile: a picture written to a temporary file beside its target and renamed
// into place only when complete, so no run leaves a truncated or lost picture.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace rt {

// The process's file creation mask, read without changing it (safe while other
// threads create files).
mode_t currentUmask();

class OutputFile {
public:
    // Creates the temporary file; on failure returns nothing and says why in `error`.
    // A symbolic link is followed; an existing target must be writable, and the
    // picture that replaces it keeps its permission bits. A target that exists and is
    // no regular file (a device such as /dev/null, a named pipe) is written directly:
    // it holds no picture to keep, and a rename would replace the device itself.
    static std::unique_ptr<OutputFile> create(const std::filesystem::path& target,
                                              std::string& error);

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~OutputFile();

    std::FILE* stream() const { return stream_; }
    // Where the picture is written: the temporary file, or a special target itself.
    const std::filesystem::path& temporaryPath() const { return temporary_; }

    // Flushes the data to disk, closes the file and renames it over the target; a
    // special target is only flushed and closed.
    bool commit(std::string& error);

private:
    OutputFile(std::filesystem::path target, std::filesystem::path temporary, std::FILE* stream,
               bool direct)
        : target_(std::move(target)), temporary_(std::move(temporary)), stream_(stream),
          direct_(direct) {}

    // Opens a target that is no regular file for writing, as it is.
    static std::unique_ptr<OutputFile> openSpecial(const std::filesystem::path& target,
                                                   std::string& error);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_;
    bool direct_; // written in place: never renamed, never removed
    bool committed_ = false;
};

} // namespace rt
