// Open MPI names each rank in its environment (OMPI_COMM_WORLD_RANK), which
// /proc shows, so a rank is found among mpirun's descendants (by their parent ids).
#include "mpi_run.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace rt::test {

namespace {

// The fields of /proc/PID/stat after the command name (which is in parentheses
// and may hold spaces): the first is field 3, the state.
std::vector<std::string> statFields(pid_t process) {
    // A missing or unreadable stat file, as for a process that has exited, fails getline and gives
    // an empty vector.
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::vector<std::string> fields;
    // The last ')' is taken because the command name may itself hold ')'; everything after it is
    // split on whitespace.
    if (!std::getline(file, line) || line.rfind(')') == std::string::npos) {
        return fields;
    }
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string field;
    while (rest >> field) {
        fields.push_back(field);
    }
    return fields;
}

// Field N of stat sits at index N - 3 of statFields' result: the parent id (field 4) at 1, user
// time (14) at 11, system time (15) at 12.
constexpr std::size_t PARENT_FIELD = 4 - 3;
constexpr std::size_t USER_TIME_FIELD = 14 - 3;
constexpr std::size_t SYSTEM_TIME_FIELD = 15 - 3;

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    // The error_code overload turns an unreadable /proc into an empty loop rather than an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t process = std::stoi(name);
        // A process that exited after the listing gives no fields and fails the size check.
        const std::vector<std::string> fields = statFields(process);
        if (fields.size() > PARENT_FIELD && std::stoi(fields[PARENT_FIELD]) == parent) {
            children.push_back(process);
        }
    }
    return children;
}

bool isRank(pid_t process, int rank) {
    // environ holds NUL-separated entries; matching the whole entry keeps rank 1 from matching
    // OMPI_COMM_WORLD_RANK=12, and an unreadable file gives false.
    std::ifstream file("/proc/" + std::to_string(process) + "/environ", std::ios::binary);
    const std::string wanted = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
    std::string entry;
    while (std::getline(file, entry, '\0')) {
        if (entry == wanted) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::string> mpiCommand(int ranks, const std::vector<std::string>& arguments) {
    // The launcher words, then the process-count flag with the count, then the program, and the
    // caller's arguments last.
    std::vector<std::string> words{MPIRUN_WORDS};
    words.insert(words.end(), {MPIEXEC_NUMPROC_FLAG, std::to_string(ranks), RAYTRACER_RENDER_MPI});
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::optional<pid_t> findRank(pid_t launcher, int rank) {
    // Depth-first over a stack: a child that is not the rank is pushed so that its own children
    // are searched, and each visit rescans /proc; nullopt means the rank has not appeared yet.
    std::vector<pid_t> search{launcher};
    while (!search.empty()) {
        const pid_t process = search.back();
        search.pop_back();
        for (const pid_t child : childrenOf(process)) {
            if (isRank(child, rank)) {
                return child;
            }
            search.push_back(child);
        }
    }
    return std::nullopt;
}

std::optional<long long> cpuTicks(pid_t process) {
    const std::vector<std::string> fields = statFields(process);
    // Thirteen fields are needed to reach system time; fewer means the process is gone.
    if (fields.size() <= SYSTEM_TIME_FIELD) {
        return std::nullopt;
    }
    return std::stoll(fields[USER_TIME_FIELD]) + std::stoll(fields[SYSTEM_TIME_FIELD]);
}

} // namespace rt::test
