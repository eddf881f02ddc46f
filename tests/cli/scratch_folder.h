// ScratchFolder: a fresh empty folder for one test, removed with everything in it
// afterwards, and the small file chores the tests do in it.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace rt::test {

class ScratchFolder {
public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;
    // Every name in the folder and in its subfolders, relative to it.
    std::set<std::string> names() const;

private:
    std::filesystem::path path_;
};

} // namespace rt::test
