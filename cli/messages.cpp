// Messages on stderr: one line each, prefixed with the program's name, flushed
// at once so that they interleave properly with the progress bar.
#include "cli/messages.h"

#include <iostream>

namespace rt {

void reportError(std::string_view message) {
    std::cerr << "raytracer-render: " << message << '\n' << std::flush;
}

void reportWarning(std::string_view message) {
    std::cerr << "raytracer-render: warning: " << message << '\n' << std::flush;
}

} // namespace rt
