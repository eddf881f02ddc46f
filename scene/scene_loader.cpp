// The scene file reader. Reads as formatted extraction in the "C" locale does; a
// separator is any one non-blank character; a failed read zeroes the rest of its
// record, which is still applied, and ends the load.
#include "scene/scene_loader.h"

#include "scene/record_reader.h"
#include "scene/stream_extraction_reader.h"
#include "scene/text_reader.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <system_error>
#include <vector>

namespace rt {

// The records are read through TextReader, which counts lines and columns as it goes, so problem
// places are known even when the stream cannot seek.
LoadReport readScene(std::istream& input, Scene& scene) {
    TextReader tokens(input);
    record_reader::NoFieldNotes nothing;
    return record_reader::readRecords(input, tokens, scene, nothing);
}

// StreamExtractionReader turns offsets into places by seeking back to the start, so this variant
// needs a stream that seeks.
LoadReport readSceneByStreamExtraction(std::istream& input, Scene& scene) {
    StreamExtractionReader tokens(input);
    record_reader::NoFieldNotes nothing;
    return record_reader::readRecords(input, tokens, scene, nothing);
}

LoadReport loadSceneFile(const std::filesystem::path& path, Scene& scene) {
    // The reset comes before every check, so the scene is reset even when the path is a directory
    // or cannot be opened.
    resetScene(scene);
    LoadReport report;
    std::error_code error;
    // The error_code overload keeps a failed status query from throwing; is_directory is then
    // false, and the open below reports the reason.
    if (std::filesystem::is_directory(path, error)) {
        report.opened = false;
        report.openError = "is a directory";
        return report;
    }
    // Binary mode hands the reader every character untranslated, so a '\r' before a line end still
    // counts towards the columns and offsets.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        report.opened = false;
        report.openError = std::strerror(errno);
        return report;
    }
    return readScene(file, scene);
}

std::vector<LoadMessage> loadMessages(const LoadReport& report) {
    std::vector<LoadMessage> messages;
    if (!report.opened) {
        messages.push_back({0, 0, "cannot open: " + report.openError, true});
        return messages;
    }
    for (const LoadWarning& warning : report.warnings) {
        messages.push_back({warning.line, warning.column, warning.message, false});
    }
    if (report.problem) {
        const LoadProblem& p = *report.problem;
        messages.push_back({p.line, p.column, "expected " + p.expected, true});
    }
    return messages;
}

std::string describe(const LoadReport& report) {
    if (!report.opened) {
        return "cannot open: " + report.openError;
    }
    if (!report.problem) {
        return "read completely";
    }
    const LoadProblem& p = *report.problem;
    std::ostringstream text;
    if (p.line > 0) {
        text << "line " << p.line << ", column " << p.column << ": ";
    }
    text << "expected " << p.expected;
    return text.str();
}

} // namespace rt
