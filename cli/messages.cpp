// Messages on stderr: one line each, prefixed with the program's name or a place
// in a file, flushed at once so that they interleave properly with the progress bar.
#include "cli/messages.h"

#include <iostream>

namespace rt {

void reportError(std::string_view message) {
    std::cerr << "raytracer-render: " << message << '\n' << std::flush;
}

void reportWarning(std::string_view message) {
    std::cerr << "raytracer-render: warning: " << message << '\n' << std::flush;
}

void reportSceneProblem(std::string_view file, std::uint64_t line, std::uint64_t column,
                        bool isError, std::string_view message) {
    std::cerr << file << ':' << line << ':' << column << (isError ? ": error: " : ": warning: ")
              << message << '\n'
              << std::flush;
}

} // namespace rt
