// The scene file reader. Reads as formatted extraction in the "C" locale does; a
// separator is any one non-blank character; a failed read zeroes the rest of its
// record, which is still applied, and ends the load.
#include "scene/scene_loader.h"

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

namespace {

constexpr std::size_t MAX_COMMENT_LENGTH = 1000;

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool continuesWord(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// The kind a letter starts; 'A' needs the letter after it.
std::optional<RecordKind> kindOfLetter(char letter) {
    switch (letter) {
    case '#':
        return RecordKind::Comment;
    case 'C':
        return RecordKind::Camera;
    case 'S':
        return RecordKind::Sphere;
    case 'B':
        return RecordKind::Box;
    case 'E':
        return RecordKind::Ellipsoid;
    case 'D':
        return RecordKind::Octahedron;
    case 'L':
        return RecordKind::Light;
    case 'P':
        return RecordKind::Polygon;
    default:
        return std::nullopt;
    }
}

// Reads the tokens of one record from `Tokens` (TextReader, or the stream itself
// through StreamExtractionReader); remembers where reading first failed, and
// what it passed over that the writer hardly meant.
template <typename Tokens> class RecordReader {
public:
    using Mark = typename Tokens::Mark;

    explicit RecordReader(Tokens& input) : input_(input) {}

    bool good() const { return !input_.fail(); }

    // The record letter: the next non-blank character. False at the end of input.
    bool letter(char& c) {
        if (!input_.readChar(c)) {
            return false;
        }
        if (!strayWordDone_) {
            letterAt_ = input_.consumed();
        }
        return true;
    }

    void skip(int count, const char* what = "a separator") {
        for (int i = 0; i < count; ++i) {
            char ignored;
            if (!input_.readChar(ignored)) {
                noteFailure(what);
            }
        }
    }

    double number() {
        double value = 0.0;
        if (!input_.readDouble(value)) {
            // Extraction stores the largest magnitude when the digits overflow.
            if (std::abs(value) == std::numeric_limits<double>::max()) {
                noteOutOfRange("a number within the range of a double");
            } else {
                noteFailure("a number");
            }
            value = 0.0; // an out-of-range number reads as 0 like any other failure
        }
        return value;
    }

    std::uint32_t count() {
        std::uint32_t value = 0;
        if (!input_.readUnsigned(value)) {
            if (value == std::numeric_limits<std::uint32_t>::max()) {
                noteOutOfRange("a vertex count of at most 4294967295");
            } else {
                noteFailure("a vertex count");
            }
            value = 0;
        }
        return value;
    }

    Vector3 vector() {
        Vector3 v;
        skip(1);
        v.x = number();
        skip(1);
        v.y = number();
        skip(1);
        v.z = number();
        skip(1);
        return v;
    }

    // The six values in file order (read one after another, not as call arguments,
    // whose order of evaluation is unspecified).
    Material material() {
        const Vector3 colour = vector();
        const double reflectivity = number();
        const double shininess = number();
        const Vector3 attenuation = vector();
        const double permittivity = number();
        const double permeability = number();
        return makeMaterial(colour, reflectivity, shininess, attenuation, permittivity,
                            permeability);
    }

    void comment() {
        if (input_.ignoreLine(MAX_COMMENT_LENGTH) && !longCommentSeen_) {
            longCommentSeen_ = true;
            warn(input_.here(), "comment longer than " + std::to_string(MAX_COMMENT_LENGTH) +
                                    " characters; the rest of the line is read as records");
        }
    }

    // The letter just read starts no record and is dropped. The first word
    // outside a comment that starts no record is worth a warning: it is most
    // likely a record whose letter was mistyped, and is now missing.
    void dropped(char c) {
        if (strayWordDone_) {
            return;
        }
        if (strayWord_.empty()) {
            if (isAsciiLetter(c)) {
                strayWord_.assign(1, c);
                strayWordStart_ = input_.lastRead();
                strayWordEnd_ = letterAt_;
            }
            return;
        }
        if (continuesWord(c) && strayWordEnd_ >= 0 && letterAt_ == strayWordEnd_ + 1) {
            strayWord_ += c;
            strayWordEnd_ = letterAt_;
            return;
        }
        endStrayWord();
    }

    // 'A' and the letter after it, which chose neither the air nor the ambient
    // light: both are dropped, as one word when they stand together.
    void droppedPair(const Mark& aPlace, std::int64_t aAt, char second) {
        if (strayWordDone_) {
            return;
        }
        if (!strayWord_.empty() && strayWordEnd_ >= 0 && aAt == strayWordEnd_ + 1) {
            strayWord_ += 'A';
        } else {
            endStrayWord(); // a word before the 'A' ends there
            if (strayWordDone_) {
                return;
            }
            strayWord_.assign(1, 'A');
            strayWordStart_ = aPlace;
        }
        strayWordEnd_ = aAt;
        dropped(second);
    }

    // A record letter, or the end of input, ends the word being gathered.
    void endStrayWord() {
        if (strayWordDone_ || strayWord_.empty()) {
            return;
        }
        strayWordDone_ = true;
        warn(strayWordStart_,
             "'" + strayWord_ + "' is not a record; skipped to the next record letter");
    }

    // The place of the letter just read, and how far reading had come then.
    Mark letterPlace() { return input_.lastRead(); }
    std::int64_t letterOffset() const { return letterAt_; }

    bool failedInRecord() const { return !expected_.empty(); }

    // Where the record whose letter was read last began and ends now.
    void noteRecord(RecordKind kind, std::size_t index, const Mark& start,
                    std::int64_t startOffset) {
        RecordPlace place;
        place.kind = kind;
        place.index = index;
        place.startOffset = startOffset;
        place.endOffset = input_.consumed();
        place.complete = !failedInRecord();
        records_.push_back(place);
        recordMarks_.push_back(start);
    }

    std::int64_t consumed() const { return input_.consumed(); }
    const std::string& expected() const { return expected_; }

    // A failure at the record letter (the end of input) is the normal end.
    void noteFailure(const char* what) {
        if (expected_.empty()) {
            expected_ = what;
            failure_ = input_.here();
            if (input_.eof()) {
                expected_ += " before the end of the file";
            }
        }
    }

    // The number was all there, so the end of the file is never the cause, and
    // the report points at its first character, not past its last.
    void noteOutOfRange(const char* what) {
        if (expected_.empty()) {
            expected_ = what;
            failure_ = input_.numberStart();
        }
    }

    // Lines and columns for everything noted, once reading is over.
    void finish(LoadReport& report) {
        endStrayWord();
        for (const auto& [mark, message] : warnings_) {
            const TextPlace place = input_.resolve(mark);
            report.warnings.push_back({place.line, place.column, message});
        }
        if (failedInRecord()) {
            const TextPlace place = input_.resolve(failure_);
            report.problem = LoadProblem{place.line, place.column, expected_};
        }
        const std::vector<TextPlace> starts = input_.resolveInOrder(recordMarks_);
        for (std::size_t i = 0; i < records_.size(); ++i) {
            records_[i].line = starts[i].line;
            records_[i].column = starts[i].column;
        }
        report.records = std::move(records_);
    }

private:
    void warn(const Mark& mark, std::string message) {
        warnings_.emplace_back(mark, std::move(message));
    }

    Tokens& input_;
    Mark failure_{};
    std::string expected_;
    std::vector<std::pair<Mark, std::string>> warnings_;
    bool longCommentSeen_ = false;
    std::int64_t letterAt_ = -1; // characters consumed after the last letter read
    std::string strayWord_;
    Mark strayWordStart_{};
    std::int64_t strayWordEnd_ = -1;
    bool strayWordDone_ = false;
    std::vector<RecordPlace> records_;
    std::vector<Mark> recordMarks_;
};

// Reads four vectors (a point and three axes) and the material of a solid.
template <typename RecordReader, typename MakeGeometry>
void readSolid(RecordReader& in, Scene& scene, int skipped, MakeGeometry make) {
    in.skip(skipped);
    const Vector3 a = in.vector();
    const Vector3 b = in.vector();
    const Vector3 c = in.vector();
    const Vector3 d = in.vector();
    const Material m = in.material();
    addObject(scene, makeSceneObject(make(a, b, c, d), m));
}

template <typename RecordReader> void readSphere(RecordReader& in, Scene& scene) {
    in.skip(5);
    const Vector3 centre = in.vector();
    const double radius = in.number();
    const Material m = in.material();
    addObject(scene, makeSceneObject(makeSphere(centre, radius), m));
}

template <typename RecordReader>
void readPolygon(RecordReader& in, Scene& scene, std::vector<Vector3>& vertices) {
    in.skip(6);
    const std::uint32_t n = in.count();
    vertices.clear();
    // Collect only while reads succeed, so a huge count in a broken file costs nothing.
    for (std::uint32_t i = 0; i < n && in.good(); ++i) {
        const Vector3 vertex = in.vector();
        if (in.good()) {
            vertices.push_back(vertex);
        }
    }
    const Material m = in.material();
    addObject(scene, makeSceneObject(makePolygon(vertices), m));
}

template <typename RecordReader> void readLight(RecordReader& in, Scene& scene) {
    in.skip(4);
    Light light;
    light.position = in.vector();
    light.colour = in.vector();
    light.radius = in.number();
    addLight(scene, light);
}

template <typename RecordReader> void readCamera(RecordReader& in, Scene& scene) {
    in.skip(5);
    const Vector3 centre = in.vector();
    const Vector3 right = in.vector();
    const Vector3 up = in.vector();
    const Vector3 eye = in.vector();
    setCamera(scene, centre, right, up, eye);
}

// After "A": "I" is the air, "M" the ambient light; any other letter drops the pair.
template <typename RecordReader>
std::optional<RecordKind> readAirOrAmbient(RecordReader& in, Scene& scene) {
    const auto aPlace = in.letterPlace();
    const std::int64_t aOffset = in.letterOffset();
    char which;
    if (!in.letter(which)) {
        in.noteFailure("'I' or 'M' after 'A'");
        return std::nullopt;
    }
    if (which == 'I') {
        in.endStrayWord();
        in.skip(1);
        const double permittivity = in.number();
        const double permeability = in.number();
        const Vector3 attenuation = in.vector();
        setAir(scene, permittivity, permeability, attenuation);
        return RecordKind::Air;
    }
    if (which == 'M') {
        in.endStrayWord();
        in.skip(5);
        const Vector3 colour = in.vector();
        setAmbient(scene, colour);
        return RecordKind::Ambient;
    }
    in.droppedPair(aPlace, aOffset, which);
    return std::nullopt;
}

// Any letter but the record letters is dropped (no kind); a record letter ends
// a stray word.
template <typename RecordReader>
std::optional<RecordKind> readRecord(char letter, RecordReader& in, Scene& scene,
                                     std::vector<Vector3>& vertices) {
    if (letter == 'A') {
        return readAirOrAmbient(in, scene);
    }
    const std::optional<RecordKind> kind = kindOfLetter(letter);
    if (!kind) {
        in.dropped(letter);
        return kind;
    }
    in.endStrayWord();
    switch (*kind) {
    case RecordKind::Comment:
        in.comment();
        break;
    case RecordKind::Camera:
        readCamera(in, scene);
        break;
    case RecordKind::Sphere:
        readSphere(in, scene);
        break;
    case RecordKind::Box:
        readSolid(in, scene, 2, makeBox);
        break;
    case RecordKind::Ellipsoid:
        readSolid(in, scene, 8, makeEllipsoid);
        break;
    case RecordKind::Octahedron:
        readSolid(in, scene, 12, makeOctahedron);
        break;
    case RecordKind::Light:
        readLight(in, scene);
        break;
    case RecordKind::Polygon:
        readPolygon(in, scene, vertices);
        break;
    case RecordKind::Ambient:
    case RecordKind::Air:
        break; // both start with 'A', read above
    }
    return kind;
}

// A record's index: its place in the object or light list, else its ordinal.
class RecordCounter {
public:
    std::size_t indexOf(RecordKind kind, const Scene& scene) {
        if (isObject(kind)) {
            return objectCount(scene) - 1;
        }
        if (kind == RecordKind::Light) {
            return lightCount(scene) - 1;
        }
        return seen_[static_cast<std::size_t>(kind)]++;
    }

private:
    static bool isObject(RecordKind kind) {
        return kind == RecordKind::Sphere || kind == RecordKind::Box ||
               kind == RecordKind::Ellipsoid || kind == RecordKind::Octahedron ||
               kind == RecordKind::Polygon;
    }

    std::size_t seen_[static_cast<std::size_t>(RecordKind::Polygon) + 1] = {};
};

template <typename Tokens>
LoadReport readRecords(std::istream& input, Tokens& tokens, Scene& scene) {
    resetScene(scene);
    RecordReader<Tokens> in(tokens);
    std::vector<Vector3> vertices;
    RecordCounter counter;
    char letter;
    while (in.letter(letter)) {
        const auto start = in.letterPlace();
        const std::int64_t startOffset = in.consumed() - 1;
        if (const std::optional<RecordKind> kind = readRecord(letter, in, scene, vertices)) {
            in.noteRecord(*kind, counter.indexOf(*kind, scene), start, startOffset);
        }
    }
    buildAccelerator(scene);             // also after a partial load: what was read is rendered
    const bool readFailed = input.bad(); // before the places are resolved, which may seek
    LoadReport report;
    in.finish(report);
    if (!report.problem && readFailed) {
        report.problem = LoadProblem{0, 0, "readable input (the read failed)"};
    }
    return report;
}

} // namespace

LoadReport readScene(std::istream& input, Scene& scene) {
    TextReader tokens(input);
    return readRecords(input, tokens, scene);
}

LoadReport readSceneByStreamExtraction(std::istream& input, Scene& scene) {
    StreamExtractionReader tokens(input);
    return readRecords(input, tokens, scene);
}

LoadReport loadSceneFile(const std::filesystem::path& path, Scene& scene) {
    resetScene(scene);
    LoadReport report;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        report.opened = false;
        report.openError = "is a directory";
        return report;
    }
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
