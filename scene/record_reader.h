// The scene file's record reader, shared by the loader and the editor's reading
// of a scene text: the per-kind readers take their fields from the record table.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "scene/record_layout.h"
#include "scene/scene_loader.h"
#include "scene/text_place.h"

namespace rt::record_reader {

// What the reader tells a sink: nothing, as for the loader's own reading. A sink
// with NOTES_FIELDS set hears beginRecord(kind) as a record's fields start and
// number(startOffset, endOffset, field, vertex) for each number read.
struct NoFieldNotes {
    static constexpr bool NOTES_FIELDS = false;
};

constexpr std::size_t MAX_COMMENT_LENGTH = 1000;

inline bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool continuesWord(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// Reads the tokens of one record from `Tokens` (TextReader, or the stream itself
// through StreamExtractionReader); remembers where reading first failed, and
// what it passed over that the writer hardly meant.
template <typename Tokens, typename Sink = NoFieldNotes> class RecordReader {
public:
    using Mark = typename Tokens::Mark;

    RecordReader(Tokens& input, Sink& sink) : input_(input), sink_(sink) {}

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

    // Field `field` of the record being read (vertex `vertex` of a polygon, from 1).
    double number(std::uint32_t field, std::uint32_t vertex = 0) {
        double value = 0.0;
        if (!input_.readDouble(value)) {
            // Extraction stores the largest magnitude when the digits overflow.
            if (std::abs(value) == std::numeric_limits<double>::max()) {
                noteOutOfRange("a number within the range of a double");
            } else {
                noteFailure("a number");
            }
            return 0.0; // an out-of-range number reads as 0 like any other failure
        }
        noteField(field, vertex);
        return value;
    }

    std::uint32_t count(std::uint32_t field) {
        std::uint32_t value = 0;
        if (!input_.readUnsigned(value)) {
            if (value == std::numeric_limits<std::uint32_t>::max()) {
                noteOutOfRange("a vertex count of at most 4294967295");
            } else {
                noteFailure("a vertex count");
            }
            return 0;
        }
        noteField(field, 0);
        return value;
    }

    // Three numbers in their separators, fields `field` to `field` + 2.
    Vector3 vector(std::uint32_t field, std::uint32_t vertex = 0) {
        Vector3 v;
        skip(1);
        v.x = number(field, vertex);
        skip(1);
        v.y = number(field + 1, vertex);
        skip(1);
        v.z = number(field + 2, vertex);
        skip(1);
        return v;
    }

    // A record of `kind` starts its fields.
    void beginFields(RecordKind kind) {
        if constexpr (Sink::NOTES_FIELDS) {
            sink_.beginRecord(kind);
        }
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
    void noteField([[maybe_unused]] std::uint32_t field, [[maybe_unused]] std::uint32_t vertex) {
        if constexpr (Sink::NOTES_FIELDS) {
            sink_.number(input_.numberStartOffset(), input_.consumed(), field, vertex);
        }
    }

    void warn(const Mark& mark, std::string message) {
        warnings_.emplace_back(mark, std::move(message));
    }

    Tokens& input_;
    Sink& sink_;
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

// The numbers of one record of kind K, at the places of its fields in the record
// table; a polygon's count and vertices are kept apart.
template <RecordKind K> struct RecordNumbers {
    std::array<double, fieldCount(K)> values{};
    std::uint32_t count = 0;

    double number(std::uint32_t field) const { return values[field]; }
    Vector3 vector(std::uint32_t field) const {
        return {values[field], values[field + 1], values[field + 2]};
    }
    Material material() const {
        return makeMaterial(vector(FIELD<K, "colour">), number(FIELD<K, "reflectivity">),
                            number(FIELD<K, "shininess">), vector(FIELD<K, "attenuation">),
                            number(FIELD<K, "permittivity">), number(FIELD<K, "permeability">));
    }
};

template <typename Reader>
void readVertices(Reader& in, std::uint32_t field, std::uint32_t count,
                  std::vector<Vector3>& vertices) {
    vertices.clear();
    // Collect only while reads succeed, so a huge count in a broken file costs nothing.
    for (std::uint32_t i = 0; i < count && in.good(); ++i) {
        const Vector3 vertex = in.vector(field, i + 1);
        if (in.good()) {
            vertices.push_back(vertex);
        }
    }
}

// Where a list of parts comes from: a kind's record, or the material.
template <RecordKind K> struct PartsOfKind {
    static constexpr std::span<const RecordPart> get() { return recordLayout(K).parts; }
};
struct PartsOfMaterial {
    static constexpr std::span<const RecordPart> get() { return record_table::MATERIAL_PARTS; }
};

template <typename Parts, std::uint32_t First, typename Reader, typename Numbers>
void readParts(Reader& in, Numbers& numbers, std::vector<Vector3>& vertices);

// Part I of the list `Parts`, whose first field is `First`, read in the table's
// order (the vectors one number after another, never as call arguments).
template <typename Parts, std::size_t I, std::uint32_t First, typename Reader, typename Numbers>
void readPart(Reader& in, Numbers& numbers, std::vector<Vector3>& vertices) {
    constexpr RecordPart part = Parts::get()[I];
    constexpr std::uint32_t field = First + [] {
        std::uint32_t before = 0;
        for (std::size_t i = 0; i < I; ++i) {
            before += record_table::fieldsOfPart(Parts::get()[i]);
        }
        return before;
    }();
    if constexpr (part.type == PartType::Number) {
        numbers.values[field] = in.number(field);
    } else if constexpr (part.type == PartType::Vector) {
        const Vector3 v = in.vector(field);
        numbers.values[field] = v.x;
        numbers.values[field + 1] = v.y;
        numbers.values[field + 2] = v.z;
    } else if constexpr (part.type == PartType::Count) {
        numbers.count = in.count(field);
    } else if constexpr (part.type == PartType::Vertices) {
        readVertices(in, field, numbers.count, vertices);
    } else {
        readParts<PartsOfMaterial, field>(in, numbers, vertices);
    }
}

template <typename Parts, std::uint32_t First, typename Reader, typename Numbers>
void readParts(Reader& in, Numbers& numbers, std::vector<Vector3>& vertices) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (readPart<Parts, I, First>(in, numbers, vertices), ...);
    }
    (std::make_index_sequence<Parts::get().size()>{});
}

// The filler, then every part of a record of kind K in the table's order.
template <RecordKind K, typename Reader>
RecordNumbers<K> readNumbers(Reader& in, std::vector<Vector3>& vertices) {
    in.beginFields(K);
    in.skip(recordLayout(K).filler);
    RecordNumbers<K> numbers;
    readParts<PartsOfKind<K>, 0>(in, numbers, vertices);
    return numbers;
}

// The point a solid's axes start from.
template <RecordKind K> constexpr std::uint32_t solidPoint() {
    if constexpr (K == RecordKind::Box) {
        return FIELD<K, "corner">;
    } else {
        return FIELD<K, "centre">;
    }
}

// A point, three axes and the material.
template <RecordKind K, typename Reader, typename MakeGeometry>
void readSolid(Reader& in, Scene& scene, std::vector<Vector3>& vertices, MakeGeometry make) {
    const RecordNumbers<K> n = readNumbers<K>(in, vertices);
    addObject(scene,
              makeSceneObject(make(n.vector(solidPoint<K>()), n.vector(FIELD<K, "axis 1">),
                                   n.vector(FIELD<K, "axis 2">), n.vector(FIELD<K, "axis 3">)),
                              n.material()));
}

template <typename Reader>
void readSphere(Reader& in, Scene& scene, std::vector<Vector3>& vertices) {
    constexpr RecordKind K = RecordKind::Sphere;
    const RecordNumbers<K> n = readNumbers<K>(in, vertices);
    addObject(scene, makeSceneObject(
                         makeSphere(n.vector(FIELD<K, "centre">), n.number(FIELD<K, "radius">)),
                         n.material()));
}

template <typename Reader>
void readPolygon(Reader& in, Scene& scene, std::vector<Vector3>& vertices) {
    const RecordNumbers<RecordKind::Polygon> n = readNumbers<RecordKind::Polygon>(in, vertices);
    addObject(scene, makeSceneObject(makePolygon(vertices), n.material()));
}

template <typename Reader>
void readLight(Reader& in, Scene& scene, std::vector<Vector3>& vertices) {
    constexpr RecordKind K = RecordKind::Light;
    const RecordNumbers<K> n = readNumbers<K>(in, vertices);
    Light light;
    light.position = n.vector(FIELD<K, "position">);
    light.colour = n.vector(FIELD<K, "colour">);
    light.radius = n.number(FIELD<K, "radius">);
    addLight(scene, light);
}

template <typename Reader>
void readCamera(Reader& in, Scene& scene, std::vector<Vector3>& vertices) {
    constexpr RecordKind K = RecordKind::Camera;
    const RecordNumbers<K> n = readNumbers<K>(in, vertices);
    setCamera(scene, n.vector(FIELD<K, "window centre">), n.vector(FIELD<K, "right vector">),
              n.vector(FIELD<K, "up vector">), n.vector(FIELD<K, "eye offset">));
}

template <typename Reader> void readAir(Reader& in, Scene& scene, std::vector<Vector3>& vertices) {
    constexpr RecordKind K = RecordKind::Air;
    const RecordNumbers<K> n = readNumbers<K>(in, vertices);
    setAir(scene, n.number(FIELD<K, "permittivity">), n.number(FIELD<K, "permeability">),
           n.vector(FIELD<K, "attenuation">));
}

template <typename Reader>
void readAmbient(Reader& in, Scene& scene, std::vector<Vector3>& vertices) {
    constexpr RecordKind K = RecordKind::Ambient;
    const RecordNumbers<K> n = readNumbers<K>(in, vertices);
    setAmbient(scene, n.vector(FIELD<K, "colour">));
}

// After 'A', the letter that picks a two-letter record; any other drops the pair.
template <typename Reader>
std::optional<RecordKind> readPairRecord(Reader& in, Scene& scene, std::vector<Vector3>& vertices) {
    const auto aPlace = in.letterPlace();
    const std::int64_t aOffset = in.letterOffset();
    char which;
    if (!in.letter(which)) {
        in.noteFailure("'I' or 'M' after 'A'");
        return std::nullopt;
    }
    RecordKind kind;
    if (!startsRecord(PAIR_LETTER, which, kind)) {
        in.droppedPair(aPlace, aOffset, which);
        return std::nullopt;
    }
    in.endStrayWord();
    if (kind == RecordKind::Air) {
        readAir(in, scene, vertices);
    } else {
        readAmbient(in, scene, vertices);
    }
    return kind;
}

// Any letter but the record letters is dropped (no kind); a record letter ends
// a stray word.
template <typename Reader>
std::optional<RecordKind> readRecord(char letter, Reader& in, Scene& scene,
                                     std::vector<Vector3>& vertices) {
    if (letter == PAIR_LETTER) {
        return readPairRecord(in, scene, vertices);
    }
    const std::int8_t code = ONE_LETTER_KINDS[static_cast<unsigned char>(letter)];
    if (code < 0) {
        in.dropped(letter);
        return std::nullopt;
    }
    const auto kind = static_cast<RecordKind>(code);
    in.endStrayWord();
    switch (kind) {
    case RecordKind::Comment:
        in.comment();
        break;
    case RecordKind::Camera:
        readCamera(in, scene, vertices);
        break;
    case RecordKind::Sphere:
        readSphere(in, scene, vertices);
        break;
    case RecordKind::Box:
        readSolid<RecordKind::Box>(in, scene, vertices, makeBox);
        break;
    case RecordKind::Ellipsoid:
        readSolid<RecordKind::Ellipsoid>(in, scene, vertices, makeEllipsoid);
        break;
    case RecordKind::Octahedron:
        readSolid<RecordKind::Octahedron>(in, scene, vertices, makeOctahedron);
        break;
    case RecordKind::Light:
        readLight(in, scene, vertices);
        break;
    case RecordKind::Polygon:
        readPolygon(in, scene, vertices);
        break;
    case RecordKind::Ambient:
    case RecordKind::Air:
        break; // two-letter records, read above
    }
    return kind;
}

// A record's index: its place in the object or light list, else its ordinal.
class RecordCounter {
public:
    std::size_t indexOf(RecordKind kind, const Scene& scene) {
        if (isObjectRecord(kind)) {
            return objectCount(scene) - 1;
        }
        if (kind == RecordKind::Light) {
            return lightCount(scene) - 1;
        }
        return seen_[static_cast<std::size_t>(kind)]++;
    }

private:
    std::size_t seen_[RECORD_KIND_COUNT] = {};
};

// Reads every record of `input` through `tokens` into `scene`; `sink` hears of
// each record's start and each number read.
template <typename Tokens, typename Sink>
LoadReport readRecords(std::istream& input, Tokens& tokens, Scene& scene, Sink& sink) {
    resetScene(scene);
    RecordReader<Tokens, Sink> in(tokens, sink);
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

} // namespace rt::record_reader
