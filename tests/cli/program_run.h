// Running raytracer-render as a child process: its exit status and what it
// printed, or a handle on a render still in progress.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rt::test {

struct ProgramResult {
    bool exited = false; // false: ended by a signal
    int exitStatus = -1; // when it exited
    std::string standardOutput;
    std::string standardError;
};

// Runs the program with `arguments` in `folder` and waits for it; with `user`,
// as that user and group id (the caller must be root to change them).
ProgramResult runRenderer(const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder,
                          std::optional<uid_t> user = std::nullopt);

// A program started without waiting; killed and reaped if still running at destruction.
class RunningProgram {
public:
    RunningProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                   std::optional<uid_t> user = std::nullopt);
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram();

    void sendSignal(int signal) const;
    // Waits up to `seconds`; false if it is still running then.
    bool waitFor(double seconds, ProgramResult& result);

private:
    pid_t pid_ = -1;
    std::filesystem::path outputPath_;
    std::filesystem::path errorPath_;
};

} // namespace rt::test
