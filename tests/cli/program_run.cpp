// Starting the renderer with posix_spawn (or fork, to change user), its stdout
// and stderr sent to files that are read back once it has ended.
#include "program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Starts a child in a given folder with stdin from /dev/null and stdout and stderr sent to per-run
// files under /tmp, then collects its status and output. RunningProgram starts the child in one of
// three ways: with a pseudo-terminal as stderr, copied into the error file by a reader thread;
// with fork and exec when a user or file size limit must be applied in the child; or otherwise
// with posix_spawn. waitFor polls for the end, joins the reader and fills a ProgramResult. The
// destructor kills and reaps a child still running, then removes both files.
extern char** environ;

namespace rt::test {

namespace {

// A missing file reads as an empty string, because inserting an unopened file's buffer yields no
// characters.
std::string readWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void fillResult(int status, const std::filesystem::path& out, const std::filesystem::path& err,
                ProgramResult& result) {
    // A child ended by a signal gets exitStatus -1, which is why tests check exited first.
    result.exited = WIFEXITED(status);
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    result.standardOutput = readWhole(out);
    result.standardError = readWhole(err);
}

// Combined with the process id, this gives every run in this test process its own pair of capture
// files.
int spawnCount = 0;

// Applies `setup` in the freshly forked child; false if any part of it fails.
bool applyInChild(const ChildSetup& setup) {
    // The limit is set as both the soft and the hard value, so the child cannot raise it again.
    if (setup.fileSizeLimit) {
        const rlim_t limit = static_cast<rlim_t>(*setup.fileSizeLimit);
        const rlimit fileSize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
            return false;
        }
    }
    if (setup.user) {
        const uid_t user = *setup.user;
        // The groups are dropped and the group id is set before the user id, because after setuid
        // to an ordinary user the process may no longer change its groups. The same number serves
        // as both user and group id.
        return setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
    }
    return true;
}

// fork and exec with `setup` applied in between; status 127 if the child cannot be set up.
// With `terminal` (the pseudo-terminal's other end) as stderr when it is not -1.
pid_t startWith(const ChildSetup& setup, char* const* argv, const std::filesystem::path& folder,
                const std::filesystem::path& out, const std::filesystem::path& err, int terminal) {
    // In the parent, the child's pid or -1 is returned as is, and the constructor turns -1 into an
    // exception.
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // In the child: any failure before exec ends it with status 127, which the waiting test sees
    // as an ordinary exit.
    const int in = open("/dev/null", O_RDONLY);
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFile =
        terminal >= 0 ? terminal : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || outFile < 0 || errFile < 0 || dup2(in, STDIN_FILENO) < 0 ||
        dup2(outFile, STDOUT_FILENO) < 0 || dup2(errFile, STDERR_FILENO) < 0 ||
        !applyInChild(setup) || chdir(folder.c_str()) != 0) {
        _exit(127);
    }
    // execve does no PATH search, so argv[0] must be the path of the program file.
    execve(argv[0], argv, environ);
    _exit(127);
}

} // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder, const ChildSetup& setup)
    : RunningProgram(RAYTRACER_RENDER, arguments, folder, setup) {}

RunningProgram::RunningProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder, const ChildSetup& setup) {
    // The captured streams live outside `folder`, whose contents the tests inspect.
    const std::string stem =
        "/tmp/raytracer-cli-test-" + std::to_string(getpid()) + "-" + std::to_string(spawnCount++);
    outputPath_ = stem + ".out";
    errorPath_ = stem + ".err";
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must outlive the fork or spawn below. Both
    // live until the constructor returns.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // exec and posix_spawn both need the argument list to end with a null pointer.
    argv.push_back(nullptr);
    if (setup.terminal) {
        int programSide = -1;
        // terminal_ is the test's end of the pseudo-terminal. programSide becomes the child's
        // stderr.
        if (openpty(&terminal_, &programSide, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("cannot open a pseudo-terminal");
        }
        // Close-on-exec keeps this and any later child from inheriting the test's end of the
        // terminal.
        fcntl(terminal_, F_SETFD, FD_CLOEXEC);
        pid_ = startWith(setup, argv.data(), folder, outputPath_, errorPath_, programSide);
        // The parent drops its copy of the program's side, so once the child and any helpers close
        // theirs, reads on terminal_ fail and copyTerminal ends.
        close(programSide);
        if (pid_ < 0) {
            throw std::runtime_error("cannot start " + words[0]);
        }
        // Started only after pid_ is set. The thread alone writes errorPath_ in this mode, because
        // the child's stderr is the terminal.
        terminalReader_ = std::thread([this] { copyTerminal(terminal_); });
        return;
    }
    // posix_spawn here cannot change the user or the file size limit, so these cases go through
    // fork.
    if (setup.user || setup.fileSizeLimit) {
        pid_ = startWith(setup, argv.data(), folder, outputPath_, errorPath_, -1);
        if (pid_ < 0) {
            throw std::runtime_error("cannot start " + words[0]);
        }
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn returns an error number instead of setting errno. A nonzero result means there
    // is no child to wait for.
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + words[0]);
    }
}

void RunningProgram::copyTerminal(int terminal) {
    std::ofstream copy(errorPath_, std::ios::binary);
    char buffer[4096];
    // Until the terminal closes, or stays silent a moment after the program ended
    // (a helper process may still hold it open).
    for (;;) {
        pollfd waiting{terminal, POLLIN, 0};
        // Waits at most 200 ms for output. A zero result means that time passed in silence.
        const int ready = poll(&waiting, 1, 200);
        // Copying stops only after a silent interval once the program has ended, so late output
        // from a helper still gets copied.
        if (ready == 0 && ended_) {
            return;
        }
        if (ready > 0) {
            const ssize_t got = read(terminal, buffer, sizeof buffer);
            // End of file or a read error, which happens once every program-side descriptor is
            // closed, ends the copy.
            if (got <= 0) {
                return;
            }
            copy.write(buffer, got);
            // Flushed per chunk so that errorSoFar can read what has arrived while the program is
            // still running.
            copy.flush();
        }
    }
}

RunningProgram::~RunningProgram() {
    if (pid_ > 0) {
        // SIGKILL cannot be caught, so the waitpid that follows returns, and reaping leaves no
        // zombie behind.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Set before the join, so the reader returns after its next silent poll instead of waiting
    // forever.
    ended_ = true;
    if (terminalReader_.joinable()) {
        terminalReader_.join();
    }
    if (terminal_ >= 0) {
        close(terminal_);
    }
    std::filesystem::remove(outputPath_);
    std::filesystem::remove(errorPath_);
}

void RunningProgram::sendSignal(int signal) const {
    kill(pid_, signal);
}

bool RunningProgram::hasOpen(const std::filesystem::path& path) const {
    std::error_code error;
    // /proc/<pid>/fd holds one link per open descriptor, naming the kernel's absolute path, so
    // `path` must be given in that same form. Errors, such as the process having ended, give
    // false.
    const std::filesystem::path descriptors = "/proc/" + std::to_string(pid_) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
        if (std::filesystem::read_symlink(entry.path(), error) == path) {
            return true;
        }
    }
    return false;
}

std::string RunningProgram::errorSoFar() const {
    return readWhole(errorPath_);
}

bool RunningProgram::waitFor(double seconds, ProgramResult& result) {
    // Polls every 10 ms with WNOHANG until the child is reaped or the deadline passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            // pid_ is cleared so the destructor neither kills nor waits for a process that is
            // already reaped.
            pid_ = -1;
            ended_ = true;
            // Joined before the error file is read, so a terminal copy is complete.
            if (terminalReader_.joinable()) {
                terminalReader_.join();
            }
            fillResult(status, outputPath_, errorPath_, result);
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

ProgramResult waitForEnd(RunningProgram& program, const std::string& name) {
    ProgramResult result;
    if (!program.waitFor(600.0, result)) {
        throw std::runtime_error(name + " did not end within ten minutes");
    }
    return result;
}

} // namespace

ProgramResult runRenderer(const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder, const ChildSetup& setup) {
    RunningProgram program(arguments, folder, setup);
    return waitForEnd(program, "raytracer-render");
}

ProgramResult runCommand(const std::vector<std::string>& command,
                         const std::filesystem::path& folder) {
    // at(0) throws std::out_of_range for an empty command.
    RunningProgram program(command.at(0), {command.begin() + 1, command.end()}, folder);
    return waitForEnd(program, command.at(0));
}

// Returns the number on the first line that starts with the label and a space. For example, for
// "primary rays" the line "primary rays     450" leaves "     450", and >> skips the spaces to
// read 450. A matching line with no number gives 0, because a failed >> stores zero.
double statistic(const std::string& output, const std::string& label) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // The trailing space keeps a label such as "primary ray" from matching the line "primary
        // rays 450".
        if (line.starts_with(label + " ")) {
            std::istringstream value(line.substr(label.size()));
            double number = -1;
            value >> number;
            return number;
        }
    }
    return -1;
}

} // namespace rt::test
