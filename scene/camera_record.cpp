// Writing, reading and replacing the Camera record, through the loader's own
// record table so that the bytes replaced are exactly those it read.
#include "scene/camera_record.h"

#include <cstring>
#include <sstream>

#include "scene/scene_loader.h"
#include "scene/scene_writer.h"

namespace rt {

namespace {

// The scene and the report from one reading of a text, kept together so callers can check the
// report and use the scene it describes.
struct LoadedText {
    Scene scene;
    LoadReport report;
};

// readScene reads a stream, so the text is copied into a string stream; the scene is returned as
// readScene left it, even when the report holds a problem.
LoadedText load(std::string_view text) {
    std::istringstream input{std::string(text)};
    LoadedText loaded;
    loaded.report = readScene(input, loaded.scene);
    return loaded;
}

// Bytes are compared rather than values, so 0.0 and -0.0 differ; the read-back check asks for the
// very same doubles.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(Vector3 a, Vector3 b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

bool sameCamera(const Camera& a, const Camera& b) {
    return sameBits(a.windowCentre, b.windowCentre) && sameBits(a.right, b.right) &&
           sameBits(a.down, b.down) && sameBits(a.eyeOffset, b.eyeOffset) &&
           sameBits(a.aspectRatio, b.aspectRatio);
}

// Each Camera record overwrites `last`, so the final one in text order is returned; null when
// there is none. The pointer lives only as long as `report`.
const RecordPlace* lastCameraRecord(const LoadReport& report) {
    const RecordPlace* last = nullptr;
    for (const RecordPlace& record : report.records) {
        if (record.kind == RecordKind::Camera) {
            last = &record;
        }
    }
    return last;
}

// Where a new record goes: after the comments that come before every other record.
std::size_t afterLeadingComments(const LoadReport& report) {
    // With no records, or a first record that is not a comment, this stays 0 and the new record
    // goes at the very start.
    std::size_t at = 0;
    for (const RecordPlace& record : report.records) {
        if (record.kind != RecordKind::Comment) {
            break;
        }
        at = static_cast<std::size_t>(record.endOffset);
    }
    return at;
}

// Only the first line decides: "a\r\nb" gives "\r\n", while a text with no newline, or one
// starting with "\n", gives "\n".
std::string_view lineEndOf(std::string_view text) {
    const std::size_t newline = text.find('\n');
    return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n"
                                                                                         : "\n";
}

} // namespace

std::optional<std::string> cameraRecordText(const Camera& camera) {
    std::string text;
    // The sink never fails, so finish() fails only for the camera's numbers.
    SceneWriter writer([&](std::string_view piece) {
        text += piece;
        return true;
    });
    writer.camera(camera);
    if (!writer.finish()) {
        return std::nullopt;
    }
    // The writer ends each record's line; the caller places the record itself.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::optional<Camera> readCameraRecord(std::string_view text, std::string& error) {
    const LoadedText loaded = load(text);
    const std::vector<RecordPlace>& records = loaded.report.records;
    if (loaded.report.problem) {
        error = describe(loaded.report);
        return std::nullopt;
    }
    // Any warning also rejects the text: "Camera(...) x" warns about the stray word 'x'.
    if (records.size() != 1 || records.front().kind != RecordKind::Camera ||
        !loaded.report.warnings.empty()) {
        error = "expected one Camera record and nothing else, such as "
                "\"Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2)\"";
        return std::nullopt;
    }
    return loaded.scene.camera;
}

CameraRewrite withCameraRecord(std::string_view sceneText, const Camera& camera) {
    const std::optional<std::string> record = cameraRecordText(camera);
    if (!record) {
        return {std::nullopt, "the camera holds a number that is not finite"};
    }
    const LoadedText loaded = load(sceneText);
    std::string text(sceneText);
    if (const RecordPlace* old = lastCameraRecord(loaded.report)) {
        // An incomplete record's offsets stop where reading failed, so replacing them would leave
        // part of the old record behind.
        if (!old->complete) {
            return {std::nullopt, "the Camera record at line " + std::to_string(old->line) +
                                      " cannot be read to its end"};
        }
        text.replace(static_cast<std::size_t>(old->startOffset),
                     static_cast<std::size_t>(old->endOffset - old->startOffset), *record);
    } else {
        const std::size_t at = afterLeadingComments(loaded.report);
        const std::string_view lineEnd = lineEndOf(sceneText);
        // "# title" with no line end gives at = 7 and text[6] = 'e', so "\n" goes before the
        // record.
        std::string inserted = at > 0 && text[at - 1] != '\n' ? std::string(lineEnd) : "";
        inserted += *record;
        inserted += lineEnd;
        text.insert(at, inserted);
    }
    // The text must give back this very camera, or it is not written at all.
    if (!sameCamera(load(text).scene.camera, camera)) {
        return {std::nullopt, "the new Camera record would not read back as this camera"};
    }
    return {std::move(text), {}};
}

} // namespace rt
