// Running raytracer-render as a child process: its exit status and what it
// printed, or a handle on a render still in progress.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rt::test {

struct ProgramResult {
    bool exited = false; // false: ended by a signal
    int exitStatus = -1; // when it exited
    std::string standardOutput;
    std::string standardError;
};

// How the child is set up besides its arguments and working folder.
struct ChildSetup {
    std::optional<uid_t> user;              // run as this user and group id (needs root)
    std::optional<long long> fileSizeLimit; // bytes any file may grow to (RLIMIT_FSIZE)
    bool terminal = false; // stderr is a terminal (a pseudo-terminal), as for a person
};

// Runs raytracer-render with `arguments` in `folder` and waits for it.
ProgramResult runRenderer(const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder, const ChildSetup& setup = {});

// Runs `command` (the program, then its arguments) in `folder` and waits for it.
ProgramResult runCommand(const std::vector<std::string>& command,
                         const std::filesystem::path& folder);

// A program started without waiting; killed and reaped if still running at destruction.
class RunningProgram {
public:
    // raytracer-render with `arguments`.
    RunningProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                   const ChildSetup& setup = {});
    // `program` with `arguments`.
    RunningProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, const ChildSetup& setup = {});
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram();

    pid_t pid() const { return pid_; }
    void sendSignal(int signal) const;
    // Whether the program has `path` open right now (through /proc).
    bool hasOpen(const std::filesystem::path& path) const;
    // What the program has written to stderr so far.
    std::string errorSoFar() const;
    // Waits up to `seconds`; false if it is still running then.
    bool waitFor(double seconds, ProgramResult& result);

private:
    // Copies what the program writes to its terminal into the error file.
    void copyTerminal(int terminal);

    pid_t pid_ = -1;
    std::filesystem::path outputPath_;
    std::filesystem::path errorPath_;
    int terminal_ = -1;
    std::atomic<bool> ended_{false};
    std::thread terminalReader_;
};

// The number on the --stats line that starts with `label`, or -1 when absent.
double statistic(const std::string& output, const std::string& label);

} // namespace rt::test
