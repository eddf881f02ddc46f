// The PLY reader. The header's counts are only promises: storage grows with
// what the body really holds, and a body that ends early is reported as such.
#include "models/ply_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "models/model_numbers.h"

namespace rt {

namespace {

// Progress is reported at most about once per this many bytes of the body (1 << 20, 1048576
// bytes), so a large file calls the callback a bounded number of times.
constexpr std::size_t PROGRESS_STEP = 1 << 20;

// The scalar types a PLY property may name; TYPE_NAMES maps both spellings of each onto one of
// these.
enum class Type { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 };

struct TypeName {
    std::string_view name;
    Type type;
};

// Searched in order by HeaderReader::type; each type has its old name (char, uchar, ...) and its
// sized name (int8, uint8, ...).
constexpr TypeName TYPE_NAMES[] = {
    {"char", Type::Int8},      {"int8", Type::Int8},       {"uchar", Type::UInt8},
    {"uint8", Type::UInt8},    {"short", Type::Int16},     {"int16", Type::Int16},
    {"ushort", Type::UInt16},  {"uint16", Type::UInt16},   {"int", Type::Int32},
    {"int32", Type::Int32},    {"uint", Type::UInt32},     {"uint32", Type::UInt32},
    {"float", Type::Float32},  {"float32", Type::Float32}, {"double", Type::Float64},
    {"float64", Type::Float64}};

// Bytes a binary value of this type takes; also the least room a list item of this type needs in
// listLength and binaryFaces.
std::size_t sizeOf(Type type) {
    switch (type) {
    case Type::Int8:
    case Type::UInt8:
        return 1;
    case Type::Int16:
    case Type::UInt16:
        return 2;
    case Type::Int32:
    case Type::UInt32:
    case Type::Float32:
        return 4;
    case Type::Float64:
        return 8;
    }
    // Only reached for a value outside the enumeration; every named case returns above.
    return 1;
}

// List counts must be of these types, and an ASCII value of one must be a whole number.
bool isInteger(Type type) {
    return type != Type::Float32 && type != Type::Float64;
}

// The value that stands for full intensity in a colour channel of this type.
double fullIntensity(Type type) {
    switch (type) {
    case Type::Int8:
        return 127.0;
    case Type::UInt8:
        return 255.0;
    case Type::Int16:
        return 32767.0;
    case Type::UInt16:
        return 65535.0;
    case Type::Int32:
        return 2147483647.0;
    case Type::UInt32:
        return 4294967295.0;
    default:
        return 1.0;
    }
}

// A binary scalar of one type and byte order, widened exactly; chosen once per
// property so that a run of records is read without a choice per value.
using ScalarLoad = double (*)(const char*);

// Copies the bytes out before reinterpreting them, so `at` may be unaligned anywhere in the body;
// with Swap the bytes are reversed first, turning the file's byte order into the machine's.
template <typename T, bool Swap> T loadRaw(const char* at) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, at, sizeof(T));
    if constexpr (Swap) {
        std::reverse(raw, raw + sizeof(T));
    }
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
}

template <typename T, bool Swap> double loadScalar(const char* at) {
    return static_cast<double>(loadRaw<T, Swap>(at));
}

// Chooses the instantiation for a runtime type once, so callers keep a plain function pointer and
// skip the switch per value.
template <bool Swap> ScalarLoad scalarLoadOf(Type type) {
    switch (type) {
    case Type::Int8:
        return loadScalar<std::int8_t, Swap>;
    case Type::UInt8:
        return loadScalar<std::uint8_t, Swap>;
    case Type::Int16:
        return loadScalar<std::int16_t, Swap>;
    case Type::UInt16:
        return loadScalar<std::uint16_t, Swap>;
    case Type::Int32:
        return loadScalar<std::int32_t, Swap>;
    case Type::UInt32:
        return loadScalar<std::uint32_t, Swap>;
    case Type::Float32:
        return loadScalar<float, Swap>;
    case Type::Float64:
        return loadScalar<double, Swap>;
    }
    // Only reached for a value outside the enumeration.
    return loadScalar<std::uint8_t, Swap>;
}

// What each value of a uchar colour channel stands for.
std::array<double, 256> ucharLevels() {
    // Entry k is k / 255, so levels[255] is 1.0 and levels[0] is 0.0; colourOf uses it to widen a
    // stored byte without a division, giving the same value widenByteColours computes.
    std::array<double, 256> levels;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        levels[k] = static_cast<double>(k) / fullIntensity(Type::UInt8);
    }
    return levels;
}

// One header `property` line; for a list, `type` is the items' type and `countType` the type of
// the length before them.
struct Property {
    std::string name;
    Type type = Type::Float32;
    bool isList = false;
    Type countType = Type::UInt8;
};

// One header `element` line and the properties after it, in file order, which is also the order of
// values in each record.
struct Element {
    std::string name;
    std::uint64_t count = 0;
    std::vector<Property> properties;
    // The header line that declared the element, named by errors about the element as a whole.
    std::uint64_t line = 0;
};

enum class Format { Ascii, BinaryLittleEndian, BinaryBigEndian };

// bodyStart is the byte just after the newline ending end_header; both BodyReader and the binary
// fast paths begin reading there.
struct Header {
    Format format = Format::Ascii;
    std::vector<Element> elements;
    std::size_t bodyStart = 0;
    std::uint64_t bodyLine = 0; // the line after end_header
};

// Splits on spaces, tabs and carriage returns, so a header written with CRLF line ends gives the
// same words; runs of blanks give no empty words.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

class HeaderReader {
public:
    HeaderReader(std::string_view bytes, std::string_view fileName, ModelWarnings& warnings)
        : bytes_(bytes), fileName_(fileName), warnings_(warnings) {}

    // The first line must be exactly the one word `ply`; a UTF-16 byte order mark gets its own
    // message because such a file otherwise fails the same test. The loop ends at end_header, and
    // reaching the end of the bytes before it is an error.
    Header read() {
        std::string_view line;
        if (!nextLine(line) || wordsOf(line) != std::vector<std::string_view>{"ply"}) {
            if (bytes_.starts_with("\xFF\xFE") || bytes_.starts_with("\xFE\xFF")) {
                fail("the file is UTF-16 text; a PLY header is ASCII");
            }
            fail("not a PLY file (its first line is not 'ply')");
        }
        bool formatSeen = false;
        while (nextLine(line)) {
            const std::vector<std::string_view> words = wordsOf(line);
            // Blank lines, comments and obj_info lines carry nothing the reader uses.
            if (words.empty() || words[0] == "comment" || words[0] == "obj_info") {
                continue;
            }
            if (words[0] == "end_header") {
                // A format line is required because without it the body's encoding is unknown.
                if (!formatSeen) {
                    fail("the header has no format line");
                }
                // pos_ is already past end_header's newline, so the body starts on the next line.
                header_.bodyStart = pos_;
                header_.bodyLine = line_ + 1;
                return header_;
            }
            if (words[0] == "format") {
                format(words);
                formatSeen = true;
            } else if (words[0] == "element") {
                element(words);
            } else if (words[0] == "property") {
                property(words);
            } else {
                // Some writers leave a line of their own in the header.
                warnings_.add(fileName_, ModelPlace::line(line_),
                              "unknown header line ignored: " + quoted(words[0]));
            }
        }
        // fail never returns, so no return statement is needed after it.
        fail("the header has no end_header line");
    }

private:
    [[noreturn]] void fail(const std::string& message) const {
        // Before any line is read (line_ 0) there is no line to name, so the error names no place.
        throw ModelError(fileName_, line_ == 0 ? ModelPlace{} : ModelPlace::line(line_), message);
    }

    // Gives the line without its newline; a last line with no newline is still returned, and pos_
    // then rests at the end so the next call returns false.
    bool nextLine(std::string_view& line) {
        if (pos_ >= bytes_.size()) {
            return false;
        }
        const std::size_t end = bytes_.find('\n', pos_);
        const std::size_t stop = end == std::string_view::npos ? bytes_.size() : end;
        line = bytes_.substr(pos_, stop - pos_);
        pos_ = stop == bytes_.size() ? stop : stop + 1;
        ++line_;
        return true;
    }

    // Only the encoding word is checked; the third word, the version, is required but not
    // examined.
    void format(const std::vector<std::string_view>& words) {
        if (words.size() != 3) {
            fail("expected 'format ascii|binary_little_endian|binary_big_endian 1.0'");
        }
        if (words[1] == "ascii") {
            header_.format = Format::Ascii;
        } else if (words[1] == "binary_little_endian") {
            header_.format = Format::BinaryLittleEndian;
        } else if (words[1] == "binary_big_endian") {
            header_.format = Format::BinaryBigEndian;
        } else {
            fail("unknown format '" + std::string(words[1]) + "'");
        }
    }

    // The count must parse as an integer and not be negative; it is kept only as a promise, since
    // readers cap it by what the body holds.
    void element(const std::vector<std::string_view>& words) {
        std::optional<std::int64_t> count;
        if (words.size() == 3) {
            count = parseInteger(words[2]);
        }
        if (!count || *count < 0) {
            fail("expected 'element NAME COUNT'");
        }
        header_.elements.push_back(
            {std::string(words[1]), static_cast<std::uint64_t>(*count), {}, line_});
    }

    // A linear search of TYPE_NAMES; an unknown name throws, so no return is needed after the
    // loop.
    Type type(std::string_view name) const {
        for (const TypeName& t : TYPE_NAMES) {
            if (t.name == name) {
                return t.type;
            }
        }
        fail("unknown property type '" + std::string(name) + "'");
    }

    // Properties belong to the most recent element, so one before any element has nowhere to go.
    void property(const std::vector<std::string_view>& words) {
        if (header_.elements.empty()) {
            fail("a property before the first element");
        }
        Property p;
        if (words.size() == 5 && words[1] == "list") {
            p.isList = true;
            p.countType = type(words[2]);
            p.type = type(words[3]);
            p.name = words[4];
            // A float count type is refused because a list length must be a whole number of items.
            if (!isInteger(p.countType)) {
                fail("a list's count type must be an integer type");
            }
        } else if (words.size() == 3) {
            p.type = type(words[1]);
            p.name = words[2];
        } else {
            fail("expected 'property TYPE NAME' or 'property list COUNT_TYPE TYPE NAME'");
        }
        header_.elements.back().properties.push_back(p);
    }

    std::string_view bytes_;
    std::string_view fileName_;
    ModelWarnings& warnings_;
    std::size_t pos_ = 0;
    std::uint64_t line_ = 0;
    Header header_;
};

// The body's values one at a time, in either encoding.
class BodyReader {
public:
    BodyReader(std::string_view bytes, const Header& header, std::string_view fileName)
        : bytes_(bytes), format_(header.format), fileName_(fileName), pos_(header.bodyStart),
          line_(header.bodyLine) {}

    // ASCII values are read as words and checked; binary values are decoded in the body's byte
    // order.
    double value(Type type) { return format_ == Format::Ascii ? text(type) : binary(type); }

    // A list's length, checked against what the rest of the body can hold.
    std::uint64_t listLength(Type countType, Type itemType) {
        // Read with the count's type, so in ASCII a fractional length already fails in text.
        const double length = value(countType);
        if (length < 0) {
            fail("a list has a negative length");
        }
        // Compared before the conversion: an ASCII length may be any whole number.
        const std::size_t left = bytes_.size() - pos_;
        const std::size_t itemSize = format_ == Format::Ascii ? 1 : sizeOf(itemType);
        if (length > static_cast<double>(left / itemSize)) {
            ended();
        }
        return static_cast<std::uint64_t>(length);
    }

    // Where the element being read starts: the place every message names.
    ModelPlace place() const { return start_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    // Called before each element read value by value. In ASCII the blanks before it are skipped
    // first, so the line named is the one where the element's first value sits.
    void setElement(const Element* element, std::uint64_t index) {
        element_ = element;
        index_ = index;
        if (format_ == Format::Ascii) {
            skipBlanks();
            start_ = ModelPlace::line(line_);
        } else {
            start_ = ModelPlace::byte(pos_);
        }
    }

    [[noreturn]] void fail(const std::string& message) const {
        throw ModelError(fileName_, place(), message);
    }

private:
    // Names the element and its index, as set by setElement, so a truncated body says how far it
    // got.
    [[noreturn]] void ended() const {
        fail("the file ends inside " + element_->name + " " + std::to_string(index_) + " of " +
             std::to_string(element_->count) + " (is it cut short?)");
    }

    // Checks the room for one value before decoding, so a body cut short throws instead of reading
    // past its end.
    double binary(Type type) {
        const std::size_t size = sizeOf(type);
        if (bytes_.size() - pos_ < size) {
            ended();
        }
        const double value = decode(type, bytes_.data() + pos_);
        pos_ += size;
        return value;
    }

public:
    // For reading runs of binary elements without a check per value: the next
    // `size` bytes, or nothing when the body holds fewer.
    const char* ahead(std::size_t size) const {
        // Reads nothing and moves nothing; the caller decodes from the pointer and then calls
        // advance.
        return bytes_.size() - pos_ >= size ? bytes_.data() + pos_ : nullptr;
    }
    void advance(std::size_t size) { pos_ += size; }
    bool isBinary() const { return format_ != Format::Ascii; }

    // Whether the body's byte order is not this machine's.
    bool swapsBytes() const {
        // True when exactly one of "the file is little-endian" and "this machine is little-endian"
        // holds, for example a big-endian file read on a little-endian machine.
        return (format_ == Format::BinaryLittleEndian) !=
               (std::endian::native == std::endian::little);
    }

    // How to read a binary value of this type in the body's byte order.
    ScalarLoad scalarLoad(Type type) const {
        return swapsBytes() ? scalarLoadOf<true>(type) : scalarLoadOf<false>(type);
    }

    // A binary value of the body's byte order, widened exactly.
    double decode(Type type, const char* at) const { return scalarLoad(type)(at); }

private:
    void skipBlanks() {
        // The check for '\0' is needed because strchr also finds the string's terminator, which
        // would count a zero byte as a blank.
        while (pos_ < bytes_.size() && bytes_[pos_] != '\0' &&
               std::strchr(" \t\r\n\f\v", bytes_[pos_]) != nullptr) {
            // Counts newlines passed, so line_ stays the line of the next value.
            line_ += bytes_[pos_] == '\n' ? 1 : 0;
            ++pos_;
        }
    }

    // A word runs to the next blank; a body that has only blanks left ends the file. When parsing
    // fails, the message says "not a finite number" for words that look numeric or hold nan or
    // inf, and otherwise shows the word.
    double text(Type type) {
        skipBlanks();
        if (pos_ >= bytes_.size()) {
            ended();
        }
        const std::size_t start = pos_;
        while (pos_ < bytes_.size() && std::strchr(" \t\r\n\f\v", bytes_[pos_]) == nullptr) {
            ++pos_;
        }
        const std::string_view word = bytes_.substr(start, pos_ - start);
        const std::optional<double> number = parseDecimal(word);
        if (!number) {
            fail(isDecimalText(word) || word.find("nan") != std::string_view::npos ||
                         word.find("inf") != std::string_view::npos
                     ? quoted(word) + " is not a finite number"
                     : "expected a number, found '" + std::string(word) + "'");
        }
        // An integer-typed property must hold a whole number: 3.0 is accepted, 3.5 is not.
        if (isInteger(type) && *number != std::floor(*number)) {
            fail("expected a whole number, found '" + std::string(word) + "'");
        }
        return *number;
    }

    std::string_view bytes_;
    Format format_;
    std::string_view fileName_;
    std::size_t pos_;
    std::uint64_t line_;
    const Element* element_ = nullptr;
    std::uint64_t index_ = 0;
    ModelPlace start_;
};

// Where the vertex element keeps what we read.
struct VertexLayout {
    // Each field is the index of that property in the element, or -1 when absent; colour is used
    // only when all three channels are present.
    int x = -1, y = -1, z = -1, red = -1, green = -1, blue = -1;
    bool coloured() const { return red >= 0 && green >= 0 && blue >= 0; }
};

// List properties are passed over, since none of these may be a list. When a name appears twice,
// the later property wins; the diffuse_ names are read as the same channels.
VertexLayout vertexLayout(const Element& element) {
    VertexLayout layout;
    for (std::size_t i = 0; i < element.properties.size(); ++i) {
        const Property& p = element.properties[i];
        if (p.isList) {
            continue;
        }
        const int k = static_cast<int>(i);
        const std::string& n = p.name;
        if (n == "x") {
            layout.x = k;
        } else if (n == "y") {
            layout.y = k;
        } else if (n == "z") {
            layout.z = k;
        } else if (n == "red" || n == "diffuse_red") {
            layout.red = k;
        } else if (n == "green" || n == "diffuse_green") {
            layout.green = k;
        } else if (n == "blue" || n == "diffuse_blue") {
            layout.blue = k;
        }
    }
    return layout;
}

class PlyReader {
public:
    // header_ is declared before body_, so the header is read before body_ is built from it;
    // changing the member order would hand body_ an empty header.
    PlyReader(std::string_view bytes, std::string_view fileName, ModelWarnings& warnings,
              const ReadProgress& progress)
        : header_(HeaderReader(bytes, fileName, warnings).read()), body_(bytes, header_, fileName),
          fileName_(fileName), progress_(progress), total_(bytes.size()) {}

    // Elements are read in file order because the body holds them in that order. Only the first
    // vertex element and the first face element with an index list are kept; every other element
    // is still read past so the next one starts at the right place.
    Mesh read() {
        bool vertexSeen = false;
        for (const Element& element : header_.elements) {
            if (element.properties.empty() && element.name != "vertex") {
                continue; // holds nothing, however many there are
            }
            if (element.name == "vertex" && !vertexSeen) {
                vertices(element);
                vertexSeen = true;
            } else if (element.name == "face" && faceList(element) >= 0 && mesh_.faces.empty()) {
                faces(element);
            } else {
                skip(element);
            }
        }
        // Faces can only index vertices of a vertex element.
        if (!vertexSeen && !mesh_.faces.empty()) {
            throw ModelError(fileName_, {}, "faces but no vertex element");
        }
        // Indices are checked before colouring, so colourFaces never meets an index outside the
        // vertices.
        checkIndices();
        colourFaces();
        return std::move(mesh_);
    }

private:
    // The first list property with either name is the face's corners; -1 when there is none, and
    // such an element is skipped.
    static int faceList(const Element& element) {
        for (std::size_t i = 0; i < element.properties.size(); ++i) {
            const Property& p = element.properties[i];
            if (p.isList && (p.name == "vertex_indices" || p.name == "vertex_index")) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // nextReport_ moves a full step past the current position, so a jump of many bytes at once (as
    // in binarySkip) still gives one report.
    void tick() {
        if (progress_ && body_.position() >= nextReport_) {
            progress_(body_.position(), total_);
            nextReport_ = body_.position() + PROGRESS_STEP;
        }
    }

    // Reserves no more than the rest of the body could possibly hold.
    template <typename T> void reserveFor(std::vector<T>& v, const Element& element) const {
        // Each record needs at least one byte per property, so remaining bytes divided by the
        // property count bounds how many records can follow. With 1000 bytes left and 3
        // properties, a promised count of a billion reserves 333.
        v.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(element.count, body_.remaining() / element.properties.size())));
    }

    void vertices(const Element& element) {
        const VertexLayout layout = vertexLayout(element);
        // Positions need all three coordinates; the element's header line is named.
        if (layout.x < 0 || layout.y < 0 || layout.z < 0) {
            throw ModelError(fileName_, ModelPlace::line(element.line),
                             "the vertex element has no x, y and z");
        }
        // Keeps every vertex number below the largest std::uint32_t, so vertexIndex's clamped
        // value is always out of range for checkIndices.
        if (element.count >= std::numeric_limits<std::uint32_t>::max()) {
            throw ModelError(fileName_, ModelPlace::line(element.line),
                             "more vertices than this program can index");
        }
        reserveFor(mesh_.positions, element);
        // One slot per property, reused for every vertex; list properties leave 0 in theirs.
        std::vector<double> values(element.properties.size());
        // The fast path reads as many vertices as it can and returns the index of the first one it
        // left, from which this loop reads value by value.
        for (std::uint64_t i = binaryVertices(element, layout); i < element.count; ++i) {
            body_.setElement(&element, i);
            // Taken before the values are read, so the error names where the vertex starts, not
            // where reading stopped.
            const ModelPlace place = body_.place();
            for (std::size_t k = 0; k < element.properties.size(); ++k) {
                values[k] = readProperty(element.properties[k]);
            }
            const Vector3 position{values[layout.x], values[layout.y], values[layout.z]};
            if (!isFinite(position)) {
                throw ModelError(fileName_, place,
                                 "vertex " + std::to_string(i) +
                                     " has a coordinate that is not a finite number");
            }
            addVertex(layout, element, values);
            tick();
        }
    }

    void addVertex(const VertexLayout& layout, const Element& element,
                   const std::vector<double>& values) {
        mesh_.positions.push_back({values[layout.x], values[layout.y], values[layout.z]});
        if (layout.coloured()) {
            // A channel is divided by its type's full intensity: uchar 255 gives 1.0, and float
            // channels are divided by 1, so they keep their values.
            vertexColours_.push_back(
                {values[layout.red] / fullIntensity(element.properties[layout.red].type),
                 values[layout.green] / fullIntensity(element.properties[layout.green].type),
                 values[layout.blue] / fullIntensity(element.properties[layout.blue].type)});
        }
    }

    // Where a binary element's records keep their scalars: every property's
    // offset, and the record's size; nothing when a property is a list.
    struct RecordLayout {
        std::vector<std::size_t> offsets;
        std::size_t size = 0;
    };

    // Nothing for ASCII bodies, and nothing when any property is a list, because then records
    // differ in size. For float x, y, z and uchar red, green, blue the offsets are 0, 4, 8, 12,
    // 13, 14 and the size is 15.
    std::optional<RecordLayout> fixedRecord(const Element& element) const {
        if (!body_.isBinary()) {
            return std::nullopt;
        }
        RecordLayout record;
        for (const Property& p : element.properties) {
            if (p.isList) {
                return std::nullopt;
            }
            record.offsets.push_back(record.size);
            record.size += sizeOf(p.type);
        }
        return record;
    }

    // One scalar of a record: where it is and how to read it.
    struct Field {
        std::size_t offset = 0;
        ScalarLoad load = nullptr;
        double read(const char* record) const { return load(record + offset); }
    };

    // Decides the loader for the property's type and the body's byte order once, for use on every
    // record.
    Field field(const Element& element, const RecordLayout& record, int property) const {
        return {record.offsets[static_cast<std::size_t>(property)],
                body_.scalarLoad(element.properties[static_cast<std::size_t>(property)].type)};
    }

    // Binary vertices of scalar properties: the records the body holds whole are
    // read with the fields decided once. The first vertex this cannot read as it
    // is (cut short, a coordinate not finite) is left to the reading value by
    // value, which tells the problem; returns its index.
    std::uint64_t binaryVertices(const Element& element, const VertexLayout& layout) {
        // Without fixed-size records nothing is read here, and the caller reads from vertex 0.
        const std::optional<RecordLayout> record = fixedRecord(element);
        if (!record) {
            return 0;
        }
        const Field x = field(element, *record, layout.x);
        const Field y = field(element, *record, layout.y);
        const Field z = field(element, *record, layout.z);
        const RecordColours colours = recordColours(element, *record, layout);
        // Only records the body holds in full are read here, so the fast loop needs no bounds
        // check; a cut-off last record is left to the slow path, which reports it.
        const std::uint64_t whole =
            std::min<std::uint64_t>(element.count, body_.remaining() / record->size);
        for (std::uint64_t i = 0; i < whole; ++i) {
            const char* at = body_.ahead(record->size);
            const Vector3 position{x.read(at), y.read(at), z.read(at)};
            // Nothing is advanced, so the slow path re-reads this vertex and throws with its
            // place; byte colours are widened first because that path appends to vertexColours_.
            if (!isFinite(position)) {
                widenByteColours();
                return i;
            }
            mesh_.positions.push_back(position);
            colours.add(at, vertexColours_, byteColours_);
            body_.advance(record->size);
            tick();
        }
        // Remaining vertices will be read value by value into vertexColours_, so the byte colours
        // are converted first to keep one colour list in vertex order.
        if (whole < element.count) {
            widenByteColours();
        }
        return whole;
    }

    // The colour channels of a record, kept as bytes when all three are uchar.
    struct RecordColours {
        // None when the vertex has no colour; Bytes when all three channels are uchar; Values
        // otherwise.
        enum class Kind { None, Bytes, Values } kind = Kind::None;
        Field red, green, blue;
        Vector3 full;

        void add(const char* at, std::vector<Vector3>& values,
                 std::vector<std::array<std::uint8_t, 3>>& bytes) const {
            // Bytes are stored raw and widened later through byteLevels_, so this path does no
            // division per vertex.
            if (kind == Kind::Bytes) {
                bytes.push_back({static_cast<std::uint8_t>(at[red.offset]),
                                 static_cast<std::uint8_t>(at[green.offset]),
                                 static_cast<std::uint8_t>(at[blue.offset])});
            } else if (kind == Kind::Values) {
                values.push_back(
                    {red.read(at) / full.x, green.read(at) / full.y, blue.read(at) / full.z});
            }
        }
    };

    RecordColours recordColours(const Element& element, const RecordLayout& record,
                                const VertexLayout& layout) {
        RecordColours colours;
        if (!layout.coloured()) {
            return colours;
        }
        const Type red = element.properties[layout.red].type;
        const Type green = element.properties[layout.green].type;
        const Type blue = element.properties[layout.blue].type;
        colours.red = field(element, record, layout.red);
        colours.green = field(element, record, layout.green);
        colours.blue = field(element, record, layout.blue);
        colours.full = {fullIntensity(red), fullIntensity(green), fullIntensity(blue)};
        if (red == Type::UInt8 && green == Type::UInt8 && blue == Type::UInt8) {
            colours.kind = RecordColours::Kind::Bytes;
            // positions has already been reserved for the vertex count, so its capacity is the
            // expected number of colours.
            byteColours_.reserve(mesh_.positions.capacity());
        } else {
            colours.kind = RecordColours::Kind::Values;
            vertexColours_.reserve(mesh_.positions.capacity());
        }
        return colours;
    }

    // Binary faces that are a list alone, read as binaryVertices reads vertices:
    // each index type by a loop of its own, either byte order.
    std::uint64_t binaryFaces(const Element& element) {
        // Only faces whose sole property is the corner list qualify, so each record is a count
        // followed by its items.
        if (!body_.isBinary() || element.properties.size() != 1) {
            return 0;
        }
        const Property& p = element.properties.front();
        const std::size_t left = body_.remaining();
        // Three corners a face, never more than the body can hold.
        mesh_.indices.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
            std::min<std::uint64_t>(element.count, left) * 3, left / sizeOf(p.type))));
        return body_.swapsBytes() ? binaryFacesOf<true>(element, p)
                                  : binaryFacesOf<false>(element, p);
    }

    // Turns the item type, known only at runtime, into a loop specialised for it.
    template <bool Swap> std::uint64_t binaryFacesOf(const Element& element, const Property& p) {
        switch (p.type) {
        case Type::Int8:
            return binaryFaceRun<std::int8_t, Swap>(element, p);
        case Type::UInt8:
            return binaryFaceRun<std::uint8_t, Swap>(element, p);
        case Type::Int16:
            return binaryFaceRun<std::int16_t, Swap>(element, p);
        case Type::UInt16:
            return binaryFaceRun<std::uint16_t, Swap>(element, p);
        case Type::Int32:
            return binaryFaceRun<std::int32_t, Swap>(element, p);
        case Type::UInt32:
            return binaryFaceRun<std::uint32_t, Swap>(element, p);
        case Type::Float32:
            return binaryFaceRun<float, Swap>(element, p);
        case Type::Float64:
            return binaryFaceRun<double, Swap>(element, p);
        }
        return 0;
    }

    // A vertex number as the faces keep it, or nothing when `index` is none.
    template <typename T> static std::optional<std::uint32_t> faceIndex(T index) {
        // A float index must be a non-negative whole number; NaN fails because !(value >= 0) holds
        // for it. Values that are too large are clamped by vertexIndex.
        if constexpr (std::is_floating_point_v<T>) {
            const double value = static_cast<double>(index);
            if (!(value >= 0 && value == std::floor(value))) {
                return std::nullopt;
            }
            return vertexIndex(value);
        } else {
            if constexpr (std::is_signed_v<T>) {
                if (index < 0) {
                    return std::nullopt;
                }
            }
            // A uint32 of 4294967295 passes through unchanged; as the largest std::uint32_t it is
            // out of range for checkIndices.
            return static_cast<std::uint32_t>(index);
        }
    }

    template <typename T, bool Swap>
    std::uint64_t binaryFaceRun(const Element& element, const Property& p) {
        const ScalarLoad loadCount = body_.scalarLoad(p.countType);
        const std::size_t countSize = sizeOf(p.countType);
        // Faces are coloured as they are read only when the vertices have colours and every face
        // so far is coloured, so faceColours stays in step with faces index by index.
        bool colourAsRead = colourCount() > 0 && mesh_.faceColours.size() == mesh_.faces.size();
        if (colourAsRead) {
            mesh_.faceColours.reserve(mesh_.faces.capacity());
        }
        // Every early return gives the index of a face not yet taken; faces() reads that face
        // again value by value and reports what is wrong with it.
        for (std::uint64_t i = 0; i < element.count; ++i) {
            const char* at = body_.ahead(countSize);
            if (at == nullptr) {
                return i;
            }
            const double length = loadCount(at);
            // The bytes left after the count, which bound the list's length.
            const std::size_t left = body_.remaining() - countSize;
            // A count that would need more bytes than remain stops the run, and the slow path then
            // reports the body as cut short.
            if (!(length >= 0) || length > static_cast<double>(left / sizeof(T))) {
                return i;
            }
            const auto n = static_cast<std::uint64_t>(length);
            // Stops before the index total reaches the largest std::uint32_t, so firstIndex plus
            // count always fits.
            if (mesh_.indices.size() + n >= std::numeric_limits<std::uint32_t>::max()) {
                return i;
            }
            MeshFace f;
            // The byte offset of the count, the same place setElement names for a binary element.
            f.place = ModelPlace::byte(body_.position());
            f.firstIndex = static_cast<std::uint32_t>(mesh_.indices.size());
            f.count = static_cast<std::uint32_t>(n);
            const char* items = at + countSize;
            for (std::uint64_t j = 0; j < n; ++j) {
                const std::optional<std::uint32_t> index =
                    faceIndex(loadRaw<T, Swap>(items + j * sizeof(T)));
                if (!index) {
                    // Drops the indices already pushed for this face, so the slow path re-reading
                    // it starts from a clean list.
                    mesh_.indices.resize(f.firstIndex);
                    return i;
                }
                largestIndex_ = std::max(largestIndex_, *index);
                mesh_.indices.push_back(*index);
            }
            mesh_.faces.push_back(f);
            // Coloured while its indices are at hand, as long as every face so far was.
            colourAsRead = colourAsRead && colourFace(f);
            // Only advanced once the whole face is taken, so an early return leaves the body at
            // the face's start.
            body_.advance(countSize + n * sizeof(T));
            tick();
        }
        return element.count;
    }

    // Indices at or beyond the largest std::uint32_t become that value, which is never a vertex
    // number, so checkIndices reports them instead of a wrapped number.
    static std::uint32_t vertexIndex(double index) {
        return index >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max()
                                     : static_cast<std::uint32_t>(index);
    }

    // The fast path takes the faces it can; the rest are read value by value from the index it
    // returns, and other properties are read and discarded.
    void faces(const Element& element) {
        const int list = faceList(element);
        reserveFor(mesh_.faces, element);
        for (std::uint64_t i = binaryFaces(element); i < element.count; ++i) {
            body_.setElement(&element, i);
            for (std::size_t k = 0; k < element.properties.size(); ++k) {
                const Property& p = element.properties[k];
                if (static_cast<int>(k) == list) {
                    face(p);
                } else {
                    readProperty(p);
                }
            }
            tick();
        }
    }

    // The length is checked against the bytes left before any item is read, and the index total is
    // kept below the largest std::uint32_t, so firstIndex and count fit.
    void face(const Property& p) {
        MeshFace f;
        f.place = body_.place();
        const std::uint64_t n = body_.listLength(p.countType, p.type);
        if (mesh_.indices.size() + n >= std::numeric_limits<std::uint32_t>::max()) {
            body_.fail("more face corners than this program can index");
        }
        f.firstIndex = static_cast<std::uint32_t>(mesh_.indices.size());
        f.count = static_cast<std::uint32_t>(n);
        for (std::uint64_t j = 0; j < n; ++j) {
            const double index = body_.value(p.type);
            // Negative, fractional and NaN indices are refused here; values that are too large are
            // left to checkIndices.
            if (!(index >= 0 && index == std::floor(index))) {
                body_.fail("face vertex index " + describe(index) + " is not a vertex number");
            }
            largestIndex_ = std::max(largestIndex_, vertexIndex(index));
            mesh_.indices.push_back(vertexIndex(index));
        }
        mesh_.faces.push_back(f);
    }

    // 17 significant digits show any double exactly, so a reported 2.5 or 1e+20 is the value in
    // the file.
    static std::string describe(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value);
        return text;
    }

    // A list is consumed item by item, only to move past it, and gives 0.
    double readProperty(const Property& p) {
        if (!p.isList) {
            return body_.value(p.type);
        }
        const std::uint64_t n = body_.listLength(p.countType, p.type);
        for (std::uint64_t j = 0; j < n; ++j) {
            body_.value(p.type);
        }
        return 0.0;
    }

    // Records of a fixed size the body holds whole are passed over at once.
    std::uint64_t binarySkip(const Element& element) {
        // Passes over at once the records the body holds whole; a partial last record is read
        // value by value, which reports the body as cut short.
        const std::optional<RecordLayout> record = fixedRecord(element);
        // A size of 0 would divide by zero below.
        if (!record || record->size == 0) {
            return 0;
        }
        const std::uint64_t whole =
            std::min<std::uint64_t>(element.count, body_.remaining() / record->size);
        body_.advance(static_cast<std::size_t>(whole * record->size));
        tick();
        return whole;
    }

    void skip(const Element& element) {
        if (element.properties.empty()) {
            return; // holds nothing, however many there are (a second vertex element)
        }
        for (std::uint64_t i = binarySkip(element); i < element.count; ++i) {
            body_.setElement(&element, i);
            for (const Property& p : element.properties) {
                readProperty(p);
            }
            tick();
        }
    }

    // largestIndex_ covers every face read, so when it is below the vertex count no face needs
    // checking; otherwise the faces are searched for the first bad index so the error can name its
    // place.
    void checkIndices() const {
        const std::uint64_t count = mesh_.positions.size();
        if (largestIndex_ < count) {
            return; // every index is in range: no face to name
        }
        for (const MeshFace& f : mesh_.faces) {
            for (std::uint32_t k = 0; k < f.count; ++k) {
                const std::uint32_t index = mesh_.indices[f.firstIndex + k];
                if (index >= count) {
                    throw ModelError(fileName_, f.place,
                                     "face index " + std::to_string(index) +
                                         " out of range (the file has " + std::to_string(count) +
                                         " vertices)");
                }
            }
        }
    }

    // Colours are kept in one of the two lists, never both, so whichever is in use gives the
    // count.
    std::size_t colourCount() const {
        return byteColours_.empty() ? vertexColours_.size() : byteColours_.size();
    }

    Vector3 colourOf(std::uint32_t vertex) const {
        if (byteColours_.empty()) {
            return vertexColours_[vertex];
        }
        const std::array<std::uint8_t, 3>& c = byteColours_[vertex];
        return {byteLevels_[c[0]], byteLevels_[c[1]], byteLevels_[c[2]]};
    }

    // A face takes the mean of its vertices' colours, summed in face order;
    // false when a vertex has none (its index is out of range).
    bool colourFace(const MeshFace& f) {
        // The sum is taken in corner order. A face with no corners gets the unscaled sum instead
        // of a division by zero.
        const std::size_t count = colourCount();
        const std::uint32_t* index = mesh_.indices.data() + f.firstIndex;
        Vector3 sum;
        for (std::uint32_t k = 0; k < f.count; ++k) {
            if (index[k] >= count) {
                return false;
            }
            sum = sum + colourOf(index[k]);
        }
        mesh_.faceColours.push_back(f.count == 0 ? sum : sum / static_cast<double>(f.count));
        return true;
    }

    // The faces not coloured as they were read.
    void colourFaces() {
        // Without vertex colours no face gets a colour, and faceColours stays empty.
        if (colourCount() == 0) {
            return;
        }
        mesh_.faceColours.reserve(mesh_.faces.size());
        // Starts after the faces already coloured while being read, so none is coloured twice and
        // faceColours stays in the order of faces.
        for (std::size_t f = mesh_.faceColours.size(); f < mesh_.faces.size(); ++f) {
            colourFace(mesh_.faces[f]);
        }
    }

    // Byte colours as every other colour is kept, for vertices read value by value.
    void widenByteColours() {
        // Divides by 255 just as byteLevels_ does, so a colour has the same value on either path.
        for (const std::array<std::uint8_t, 3>& c : byteColours_) {
            const double full = fullIntensity(Type::UInt8);
            vertexColours_.push_back({c[0] / full, c[1] / full, c[2] / full});
        }
        // Emptied so colourCount and colourOf turn to vertexColours_.
        byteColours_ = {};
    }

    Header header_;
    BodyReader body_;
    std::string_view fileName_;
    // A reference to the caller's callback; it must outlive the reader, which readPly's call
    // ensures.
    const ReadProgress& progress_;
    std::size_t total_;
    // The first report comes once a full step of the body has been read.
    std::size_t nextReport_ = PROGRESS_STEP;
    Mesh mesh_;
    std::vector<Vector3> vertexColours_;
    // Colours of three uchar channels, as their bytes: an eighth of the memory.
    std::vector<std::array<std::uint8_t, 3>> byteColours_;
    // Filled once per reader, then used to widen each stored byte.
    std::array<double, 256> byteLevels_ = ucharLevels();
    std::uint32_t largestIndex_ = 0; // of every face read
};

} // namespace

Mesh readPly(std::string_view bytes, std::string_view fileName, ModelWarnings& warnings,
             const ReadProgress& progress) {
    // The reader is a temporary: its header is read when it is built, and read() returns the mesh
    // it moves out.
    return PlyReader(bytes, fileName, warnings, progress).read();
}

} // namespace rt
