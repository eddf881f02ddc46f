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

// Reads the tokens of one record from `Tokens` (TextReader, or the stream itself
// through StreamExtractionReader); remembers where reading first failed.
template <typename Tokens> class RecordReader {
public:
    explicit RecordReader(Tokens& input) : input_(input) {}

    bool good() const { return !input_.fail(); }

    // The record letter: the next non-blank character. False at the end of input.
    bool letter(char& c) { return input_.readChar(c); }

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

    void comment() { input_.ignoreLine(MAX_COMMENT_LENGTH); }

    // The stream offset where reading first failed, and what was expected there.
    std::streamoff failureOffset() const { return failureOffset_; }
    const std::string& expected() const { return expected_; }
    bool failedInRecord() const { return !expected_.empty(); }
    // True when the failed read consumed a whole number that was out of range,
    // so that the report can point at its first character, not past its last.
    bool failedAfterNumber() const { return failedAfterNumber_; }

    // A failure at the record letter (the end of input) is the normal end.
    void noteFailure(const char* what) {
        if (expected_.empty()) {
            expected_ = what;
            failureOffset_ = currentOffset();
            if (input_.eof()) {
                expected_ += " before the end of the file";
            }
        }
    }

    // The number was all there, so the end of the file is never the cause.
    void noteOutOfRange(const char* what) {
        if (expected_.empty()) {
            expected_ = what;
            failureOffset_ = currentOffset();
            failedAfterNumber_ = true;
        }
    }

private:
    std::streamoff currentOffset() const { return input_.offset(); }

    Tokens& input_;
    std::streamoff failureOffset_ = -1;
    std::string expected_;
    bool failedAfterNumber_ = false;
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
template <typename RecordReader> void readAirOrAmbient(RecordReader& in, Scene& scene) {
    char which;
    if (!in.letter(which)) {
        in.noteFailure("'I' or 'M' after 'A'");
        return;
    }
    if (which == 'I') {
        in.skip(1);
        const double permittivity = in.number();
        const double permeability = in.number();
        const Vector3 attenuation = in.vector();
        setAir(scene, permittivity, permeability, attenuation);
    } else if (which == 'M') {
        in.skip(5);
        const Vector3 colour = in.vector();
        setAmbient(scene, colour);
    }
}

template <typename RecordReader>
void readRecord(char letter, RecordReader& in, Scene& scene, std::vector<Vector3>& vertices) {
    switch (letter) {
    case '#':
        in.comment();
        break;
    case 'A':
        readAirOrAmbient(in, scene);
        break;
    case 'C':
        readCamera(in, scene);
        break;
    case 'S':
        readSphere(in, scene);
        break;
    case 'B':
        readSolid(in, scene, 2, makeBox);
        break;
    case 'E':
        readSolid(in, scene, 8, makeEllipsoid);
        break;
    case 'D':
        readSolid(in, scene, 12, makeOctahedron);
        break;
    case 'L':
        readLight(in, scene);
        break;
    case 'P':
        readPolygon(in, scene, vertices);
        break;
    default:
        break; // any other character is dropped
    }
}

bool canBePartOfNumber(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Turns a stream offset into a line and column by reading the stream again.
// With `backToNumberStart`, the place is the start of the number that ends there.
void locate(std::istream& input, std::streamoff offset, bool backToNumberStart,
            LoadProblem& problem) {
    input.clear();
    if (offset < 0 || !input.seekg(0)) {
        return;
    }
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    std::uint64_t numberLine = 0;
    std::uint64_t numberColumn = 0;
    bool inNumber = false;
    char c;
    for (std::streamoff i = 0; i < offset && input.get(c); ++i) {
        const bool numeric = canBePartOfNumber(c);
        if (numeric && !inNumber) {
            numberLine = line;
            numberColumn = column;
        }
        inNumber = numeric;
        if (c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    const bool atNumber = backToNumberStart && inNumber;
    problem.line = atNumber ? numberLine : line;
    problem.column = atNumber ? numberColumn : column;
}

template <typename Tokens>
LoadReport readRecords(std::istream& input, Tokens& tokens, Scene& scene) {
    resetScene(scene);
    RecordReader<Tokens> in(tokens);
    std::vector<Vector3> vertices;
    char letter;
    while (in.letter(letter)) {
        readRecord(letter, in, scene, vertices);
    }
    buildAccelerator(scene); // also after a partial load: what was read is rendered
    LoadReport report;
    if (in.failedInRecord()) {
        LoadProblem problem;
        problem.expected = in.expected();
        locate(input, in.failureOffset(), in.failedAfterNumber(), problem);
        report.problem = problem;
    } else if (input.bad()) {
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
