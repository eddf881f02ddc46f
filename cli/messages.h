// The headless renderer's exit statuses and its one-line messages on stderr,
// each starting with the program's name, or with the place in a scene file.
#pragma once

#include <cstdint>
#include <string_view>

namespace rt {

inline constexpr int EXIT_RENDERED = 0;
inline constexpr int EXIT_FAILED = 1;      // a file could not be read or written
inline constexpr int EXIT_USAGE_ERROR = 2; // the command line itself is wrong

// Off in the processes of a cluster run other than rank 0, which reports for the
// whole job. Safe to read in a signal handler.
void showMessages(bool shown);
bool messagesShown();

void reportError(std::string_view message);
void reportWarning(std::string_view message);
// Something the user may want to know, though nothing is wrong.
void reportNote(std::string_view message);

// A place in a scene file, as compilers give it: "FILE:LINE:COLUMN: error: MESSAGE"
// (or "warning"), which editors and terminals turn into a link to the place.
void reportSceneProblem(std::string_view file, std::uint64_t line, std::uint64_t column,
                        bool isError, std::string_view message);

} // namespace rt
