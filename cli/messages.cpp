// Messages on stderr: one line each, prefixed with the program's name, flushed
// at once so that they interleave properly with the progress bar.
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

} // namespace rt
