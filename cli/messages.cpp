// Messages on stderr: one line each, prefixed with the program's name or a place
// in a file, flushed at once so that they interleave properly with the progress bar.
#include "cli/messages.h"

#include <atomic>
#include <iostream>

namespace rt {

namespace {

std::atomic<bool> shown{true};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void showMessages(bool show) {
    shown.store(show);
}

bool messagesShown() {
    return shown.load();
}

void reportError(std::string_view message) {
    if (!messagesShown()) {
        return;
    }
    std::cerr << "raytracer-render: " << message << '\n' << std::flush;
}

void reportWarning(std::string_view message) {
    if (!messagesShown()) {
        return;
    }
    std::cerr << "raytracer-render: warning: " << message << '\n' << std::flush;
}

void reportNote(std::string_view message) {
    if (!messagesShown()) {
        return;
    }
    std::cerr << "raytracer-render: " << message << '\n' << std::flush;
}

void reportSceneProblem(std::string_view file, std::uint64_t line, std::uint64_t column,
                        bool isError, std::string_view message) {
    std::cerr << file << ':' << line << ':' << column << (isError ? ": error: " : ": warning: ")
              << message << '\n'
              << std::flush;
}

} // namespace rt
