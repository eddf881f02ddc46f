// The scene file reader: one-letter records of numbers at fixed separator
// positions, read into a Scene, with a report of what could not be read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "scene/record_kind.h"
#include "scene/scene.h"

namespace rt {

// The first place where the file stopped making sense. Loading ends after the
// record in which it happened; everything before it stays in the scene.
struct LoadProblem {
    std::uint64_t line = 0;   // counted from 1; 0 when the stream cannot tell
    std::uint64_t column = 0; // counted from 1
    std::string expected;     // for example "a number"
};

// Something read as the file says but most likely not what its writer meant;
// loading goes on.
struct LoadWarning {
    std::uint64_t line = 0;   // counted from 1
    std::uint64_t column = 0; // counted from 1
    std::string message;      // for example "comment longer than 1000 characters; ..."
};

// Where one record lies in the text, so that tools can rewrite or show it alone.
struct RecordPlace {
    RecordKind kind = RecordKind::Comment;
    // Objects: the position in the scene's object list; lights: in its light
    // list; other kinds: how many records of the kind came before.
    std::size_t index = 0;
    std::uint64_t line = 0;       // of the record letter, counted from 1
    std::uint64_t column = 0;     // counted from 1
    std::int64_t startOffset = 0; // characters before the record letter
    std::int64_t endOffset = 0;   // characters before the first one after the record
    bool complete = true;         // false: reading failed inside it
};

struct LoadReport {
    bool opened = true;                // false: the file could not be opened or is not a file
    std::string openError;             // why, when it could not be opened
    std::vector<LoadWarning> warnings; // in file order, all before the problem
    std::optional<LoadProblem> problem;
    std::vector<RecordPlace> records; // in file order, the one that failed last

    bool clean() const { return opened && !problem && warnings.empty(); }
};

// One thing to tell about a load, a warning or what stopped it.
struct LoadMessage {
    std::uint64_t line = 0; // 0 when the message has no place in the file
    std::uint64_t column = 0;
    std::string text;            // "expected a number", "'sphere' is not a record; ..."
    bool stoppedLoading = false; // the problem (or the failure to open) rather than a warning
};

// Every warning, then the problem or the failure to open, in file order: what
// the window, --check and the renderers tell the user.
std::vector<LoadMessage> loadMessages(const LoadReport& report);

// Resets the scene, then appends the records of `input` in order.
LoadReport readScene(std::istream& input, Scene& scene);

// Resets the scene (even when the file cannot be opened) and reads the file.
LoadReport loadSceneFile(const std::filesystem::path& path, Scene& scene);

// "line 3, column 14: expected a number", or the reason the file could not be
// opened; the problem alone, without the warnings.
std::string describe(const LoadReport& report);

} // namespace rt
