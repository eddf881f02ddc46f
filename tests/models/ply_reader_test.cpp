// The PLY reader: both binary byte orders and ASCII, every property type for
// positions, colours and index lists, elements it skips, and each error with its
// place; a header's counts never make it allocate what the file cannot hold.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model_test_support.h"
#include "test_support.h"

namespace rt {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Ascii writes each value as text followed by a space; Little and Big write raw binary records in
// that byte order, with nothing between values.
enum class Encoding { Ascii, Little, Big };

// A PLY file written value by value in the chosen encoding.
class PlyFile {
public:
    // The encoding is fixed for the life of the object: it picks both the format line that text()
    // writes and how value() lays out each number.
    explicit PlyFile(Encoding encoding) : encoding_(encoding) {}

    // Lines are appended verbatim, so the caller supplies every newline. text() puts them after
    // the format line and before end_header.
    PlyFile& header(const std::string& lines) {
        header_ += lines;
        return *this;
    }

    // The PLY type written is whatever C++ type T is deduced, so callers pin it with an explicit
    // template argument or a cast. For example, value(0.5f) writes a 4-byte float, but value(0.5)
    // writes an 8-byte double.
    template <typename T> PlyFile& value(T v) {
        if (encoding_ == Encoding::Ascii) {
            char text[64];
            if constexpr (std::is_floating_point_v<T>) {
                // %.17g gives enough digits to round-trip any double. So an ASCII value parses
                // back to the same number that the binary encodings store, and a float argument is
                // first widened exactly.
                std::snprintf(text, sizeof text, "%.17g ", static_cast<double>(v));
            } else {
                // Every integer type goes through long long, which holds each value of the 8-, 16-
                // and 32-bit types used here, signed or not.
                std::snprintf(text, sizeof text, "%lld ", static_cast<long long>(v));
            }
            body_ += text;
            return *this;
        }
        // raw holds T's bytes in the host's order; the check below decides whether to flip them.
        char raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        // The bytes are reversed exactly when the wanted order differs from the host's. On a
        // little-endian host, Big gives true == true and reverses; Little gives false == true and
        // keeps the bytes.
        if ((encoding_ == Encoding::Big) == (std::endian::native == std::endian::little)) {
            std::reverse(raw, raw + sizeof(T));
        }
        body_.append(raw, sizeof(T));
        return *this;
    }

    // A value of the named PLY type.
    PlyFile& typed(const std::string& type, double v) {
        // These are the only names mapped to narrower types; the count and size of each mapped
        // value match its PLY type.
        if (type == "char") {
            return value(static_cast<std::int8_t>(v));
        }
        if (type == "uchar") {
            return value(static_cast<std::uint8_t>(v));
        }
        if (type == "short") {
            return value(static_cast<std::int16_t>(v));
        }
        if (type == "ushort") {
            return value(static_cast<std::uint16_t>(v));
        }
        if (type == "int") {
            return value(static_cast<std::int32_t>(v));
        }
        if (type == "uint") {
            return value(static_cast<std::uint32_t>(v));
        }
        if (type == "float") {
            return value(static_cast<float>(v));
        }
        // Any name not matched above, "double" included, writes an 8-byte double. So a layout that
        // names a type outside this list gets doubles in its binary body.
        return value(v);
    }

    // Where the next value goes, from the file's first byte.
    std::size_t offset() const { return text().size(); }

    // Only ASCII needs a separator between records. Binary elements are packed back to back, so
    // the same sequence of calls builds both encodings.
    PlyFile& lineEnd() {
        if (encoding_ == Encoding::Ascii) {
            body_ += '\n';
        }
        return *this;
    }

    // The whole file is rebuilt on each call, so offset() reflects every value written so far,
    // header bytes included.
    std::string text() const {
        const char* format = encoding_ == Encoding::Ascii    ? "ascii"
                             : encoding_ == Encoding::Little ? "binary_little_endian"
                                                             : "binary_big_endian";
        // Byte positions in the reader's error messages count from the 'p' of "ply", so expected
        // offsets include this prefix, the header lines and end_header.
        return "ply\nformat " + std::string(format) + " 1.0\n" + header_ + "end_header\n" + body_;
    }

private:
    Encoding encoding_;
    std::string header_;
    std::string body_;
};

// Every file is read under the name "model.ply", which is why each expected message starts with
// it. Warnings are copied out only when a vector is given.
Mesh readPlyText(const std::string& bytes, std::vector<std::string>* warningsOut = nullptr) {
    ModelWarnings warnings;
    Mesh mesh = readPly(bytes, "model.ply", warnings);
    if (warningsOut) {
        *warningsOut = warnings.messages;
    }
    return mesh;
}

// Returns the text of the ModelError the reader throws. A file that reads without error yields an
// empty string, which then fails the comparison against the expected message. Other exception
// types are not caught.
std::string plyError(const std::string& bytes) {
    try {
        readPlyText(bytes);
    } catch (const ModelError& error) {
        return error.what();
    }
    return "";
}

// A triangle and a quad over four vertices whose coordinates have type X and whose
// index lists have count type C and index type I, with an element to skip between.
template <typename X, typename C, typename I>
std::string squareFile(Encoding encoding, const char* xType, const char* countType,
                       const char* indexType, const char* listName) {
    // The header mixes in things the mesh does not use: a comment, an nx property between x and y,
    // a whole edge element with a list, and a flags byte before the face list. The reader has to
    // step over each of them in every encoding.
    PlyFile file(encoding);
    file.header("comment made by a test\nelement vertex 4\nproperty " + std::string(xType) +
                " x\nproperty float nx\nproperty " + xType + " y\nproperty " + xType +
                " z\nelement edge 1\nproperty list uchar int ends\nproperty double weight\n"
                "element face 2\nproperty uchar flags\nproperty list " +
                countType + " " + indexType + " " + listName + "\n");
    // A unit-free square with two corners raised in z. Every value is small and whole, so every
    // coordinate type X, even char, holds it exactly.
    const X corners[4][3] = {{0, 0, 0}, {2, 0, 1}, {2, 2, 1}, {0, 2, 0}};
    for (const auto& c : corners) {
        // nx is always written as a float, whatever X is, because its header property is declared
        // float.
        file.value(c[0]).value(0.5f).value(c[1]).value(c[2]).lineEnd();
    }
    // The one edge record: list count 2 as uchar, two int ends, then the weight as an 8-byte
    // double, matching 'property double weight'.
    file.value<std::uint8_t>(2).value<std::int32_t>(0).value<std::int32_t>(1).value(3.5);
    file.lineEnd();
    file.value<std::uint8_t>(7).value(C(3)).value(I(0)).value(I(1)).value(I(2)).lineEnd();
    // Face 1 is the quad 0 1 2 3, so the flattened indices are the triangle's three followed by
    // the quad's four.
    file.value<std::uint8_t>(7).value(C(4)).value(I(0)).value(I(1)).value(I(2)).value(I(3));
    return file.lineEnd().text();
}

TEST(PlyReader, EveryEncodingAndTypeGivesTheSameMesh) {
    // Several cases spell types as int16, uint32, uint8 or float64 rather than short, uint, uchar
    // or double, so both sets of names are checked to give identical meshes.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"ascii float uchar int", squareFile<float, std::uint8_t, std::int32_t>(
                                      Encoding::Ascii, "float", "uchar", "int", "vertex_indices")},
        {"little float uchar int",
         squareFile<float, std::uint8_t, std::int32_t>(Encoding::Little, "float", "uchar", "int",
                                                       "vertex_indices")},
        {"big float uchar int", squareFile<float, std::uint8_t, std::int32_t>(
                                    Encoding::Big, "float", "uchar", "int", "vertex_indices")},
        {"little double ushort uint",
         squareFile<double, std::uint16_t, std::uint32_t>(Encoding::Little, "double", "ushort",
                                                          "uint", "vertex_index")},
        {"big char int ushort", squareFile<std::int8_t, std::int32_t, std::uint16_t>(
                                    Encoding::Big, "char", "int", "ushort", "vertex_indices")},
        {"little short uint uchar",
         squareFile<std::int16_t, std::uint32_t, std::uint8_t>(Encoding::Little, "int16", "uint32",
                                                               "uint8", "vertex_index")},
        {"big uint char short", squareFile<std::uint32_t, std::int8_t, std::int16_t>(
                                    Encoding::Big, "uint", "char", "short", "vertex_indices")},
        {"big float64 uint8 int32",
         squareFile<double, std::uint8_t, std::int32_t>(Encoding::Big, "float64", "uint8", "int32",
                                                        "vertex_indices")},
    };
    // Each case must decode to the same positions and the same faces, however its bytes are
    // ordered and typed.
    for (const auto& c : cases) {
        const Mesh mesh = readPlyText(c.file);
        EXPECT_THAT(mesh.positions, ElementsAre(Vector3{0, 0, 0}, Vector3{2, 0, 1},
                                                Vector3{2, 2, 1}, Vector3{0, 2, 0}))
            << c.name;
        // The indices of both faces share one array: seven entries, with the quad's starting at
        // position 3.
        EXPECT_THAT(mesh.indices, ElementsAre(0u, 1u, 2u, 0u, 1u, 2u, 3u)) << c.name;
        ASSERT_EQ(mesh.faces.size(), 2u) << c.name;
        EXPECT_EQ(mesh.faces[1].count, 4u) << c.name;
        // The file declares no red, green or blue, so no per-face colours are produced.
        EXPECT_TRUE(mesh.faceColours.empty()) << c.name;
    }
}

// How a test mesh is laid out in a file: the types of its coordinates, colours
// (none when empty) and index lists, its faces' sizes, and whether properties
// and elements it does not use come between.
struct MeshLayout {
    // The PLY type name shared by x, y and z.
    std::string coordinate;
    // Empty means no colour properties. One name gives all three channels that type; "a/b/c" gives
    // red, green and blue a type each.
    std::string colour;
    // The type of each face list's length.
    std::string count;
    // The type of each face list's entries; float and double are allowed and are written as whole
    // values.
    std::string index;
    // The vertex count of each face, in order. Its size is the face count, and an empty vector
    // gives a face element with zero records.
    std::vector<int> faceSizes;
    // When set, an extra double between y and z, an edge element and a trailing material element
    // are added, none of which the mesh uses.
    bool unused = false;
};

// Indexed by channel position, so the first colour type goes with red, the second with green and
// the third with blue.
constexpr const char* CHANNEL_NAMES[] = {"red", "green", "blue"};

// "uchar" for three channels of one type, "uchar/float/ushort" for one each.
std::vector<std::string> colourChannels(const std::string& colour) {
    if (colour.empty()) {
        return {};
    }
    // With no slash, one type name serves all three channels.
    const std::size_t first = colour.find('/');
    if (first == std::string::npos) {
        return {colour, colour, colour};
    }
    const std::size_t second = colour.find('/', first + 1);
    // For "uchar/float/ushort" the slashes are at 5 and 11, giving substr(0,5) "uchar",
    // substr(6,5) "float" and substr(12) "ushort".
    return {colour.substr(0, first), colour.substr(first + 1, second - first - 1),
            colour.substr(second + 1)};
}

// Only these two names count as floating. It decides whether coordinates get a fractional part and
// which colour scale is used.
bool isFloatType(const std::string& type) {
    return type == "float" || type == "double";
}

// Six vertices and faces of the layout's sizes in the chosen encoding. `valueByValue`
// adds an empty list to each vertex and a flag before each face's list, which a
// reader can only take one value at a time. `faceStarts` gets each face's first byte.
std::string layoutFile(const MeshLayout& layout, Encoding encoding, bool valueByValue,
                       std::vector<std::size_t>* faceStarts = nullptr) {
    // Properties are declared in the same order the loop below writes values: x, y, optional
    // confidence, z, colours, optional tags.
    PlyFile file(encoding);
    std::string header = "element vertex 6\nproperty " + layout.coordinate + " x\nproperty " +
                         layout.coordinate + " y\n";
    // confidence sits between y and z, so the reader must find z by name rather than by assuming
    // it follows y.
    header += layout.unused ? "property double confidence\n" : "";
    header += "property " + layout.coordinate + " z\n";
    const std::vector<std::string> channels = colourChannels(layout.colour);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        header += "property " + channels[c] + " " + std::string(CHANNEL_NAMES[c]) + "\n";
    }
    // An empty list per vertex makes each vertex record's size depend on its data, so it cannot be
    // read as one fixed-size block.
    header += valueByValue ? "property list uchar int tags\n" : "";
    header += layout.unused ? "element edge 2\nproperty int from\nproperty int to\n" : "";
    // The face count comes from faceSizes, so an empty vector declares 'element face 0'.
    header += "element face " + std::to_string(layout.faceSizes.size()) + "\n";
    // The flags byte comes before the list, so the reader must skip a scalar before reaching each
    // face's count.
    header += valueByValue ? "property uchar flags\n" : "";
    header += "property list " + layout.count + " " + layout.index + " vertex_indices\n";
    header += layout.unused ? "element material 1\nproperty list uchar float values\n" : "";
    file.header(header);
    // Float coordinates get a quarter added so that x and z are not whole. Integer types get none,
    // since a fraction would be cut off when cast.
    const double fraction = isFloatType(layout.coordinate) ? 0.25 : 0.0;
    // Vertex v sits at (v + fraction, 2v, 9 - v + fraction). For example, v = 2 with float
    // coordinates gives (2.25, 4, 7.25). Every value lies between 0 and 10, so char and uchar hold
    // them.
    for (int v = 0; v < 6; ++v) {
        file.typed(layout.coordinate, v + fraction).typed(layout.coordinate, 2 * v);
        if (layout.unused) {
            // Written as a double to match 'property double confidence'; 0.5 is the same in text
            // and in binary.
            file.value(0.5);
        }
        file.typed(layout.coordinate, 9 - v + fraction);
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const std::string& type = channels[c];
            // full is the channel's top value: 255 for uchar, 65535 for ushort, 127 for char, and
            // 1 for float or double.
            const double full = type == "uchar"    ? 255
                                : type == "ushort" ? 65535
                                : type == "char"   ? 127
                                                   : 1;
            // Integer channels step by a seventh of full, rounded down (36 for uchar, 18 for char,
            // 9362 for ushort). Float channels step by 0.125. With at most five steps, every value
            // stays within its type.
            const double step = isFloatType(type) ? 0.125 : std::floor(full / 7);
            // Green counts down from full while red and blue cycle with v. For uchar at v = 2: red
            // = 2·36 = 72, green = 255 − 72 = 183, blue = (4 mod 6)·36 = 144.
            file.typed(type, c == 1 ? full - v * step : ((v + c) % 6) * step);
        }
        if (valueByValue) {
            // The tags list has length 0, so no entries follow it.
            file.value<std::uint8_t>(0);
        }
        file.lineEnd();
    }
    if (layout.unused) {
        // Two edges, (0,1) and (1,2), as 4-byte ints to match 'property int'.
        file.value<std::int32_t>(0).value<std::int32_t>(1).lineEnd();
        file.value<std::int32_t>(1).value<std::int32_t>(2).lineEnd();
    }
    // Indices run through the six vertices in turn across all faces. faceSizes {4, 4} gives 0 1 2
    // 3 for face 0 and 4 5 0 1 for face 1.
    int next = 0;
    for (const int size : layout.faceSizes) {
        if (faceStarts) {
            // The offset is taken before the flags byte, so it is the face record's first byte,
            // which is where the reader's per-face place points.
            faceStarts->push_back(file.offset());
        }
        if (valueByValue) {
            file.value<std::uint8_t>(1);
        }
        // The count is written in the count type, so for example a char count of 5 is one signed
        // byte.
        file.typed(layout.count, size);
        for (int k = 0; k < size; ++k) {
            // Float or double index types still get whole numbers, so valid files are produced
            // whatever type is named.
            file.typed(layout.index, (next++) % 6);
        }
        file.lineEnd();
    }
    if (layout.unused) {
        // The one material record: a uchar count of 2, then two floats, matching 'property list
        // uchar float values'.
        file.value<std::uint8_t>(2).value(0.5f).value(1.5f).lineEnd();
    }
    return file.text();
}

// Binary records read a run at a time give the mesh that reading them value by
// value gives, and that ASCII gives, for every type, byte order and shape of list.
TEST(PlyReader, RunsOfRecordsGiveTheMeshOfValueByValueReading) {
    // The layouts cover every coordinate type, colour types that are all the same, mixed or
    // absent, count and index types of every width, and a file with no faces. Half of them also
    // have unused properties and elements.
    const std::vector<MeshLayout> layouts = {
        {"float", "uchar", "uchar", "int", {3, 3, 3}, false},
        {"float", "uchar", "uchar", "uint", {4, 4}, true},
        {"double", "float", "ushort", "uint", {3, 5, 4, 3}, false},
        {"char", "", "int", "ushort", {3, 4, 3}, true},
        {"uchar", "ushort", "uint", "uchar", {4, 3}, false},
        {"short", "double", "char", "short", {5}, true},
        {"ushort", "char", "uchar", "char", {3, 4}, false},
        {"int", "uchar", "short", "float", {3, 4, 5}, true},
        {"uint", "", "uchar", "double", {4, 3}, false},
        {"float", "", "uchar", "int", {}, true},
        {"float", "uchar/float/ushort", "uchar", "int", {3, 3}, false},
        {"double", "float/ushort/uchar", "uchar", "uint", {4, 3}, true},
    };
    // The name is attached to every expectation so that a failing layout can be told apart.
    for (const MeshLayout& layout : layouts) {
        const std::string name = layout.coordinate + " " + layout.colour + " " + layout.count +
                                 " " + layout.index + (layout.unused ? " with unused" : "");
        // ASCII is the reference: text has no byte order or record size to get wrong.
        const Mesh ascii = readPlyText(layoutFile(layout, Encoding::Ascii, false));
        std::vector<std::size_t> starts;
        // The extra list and flags mean no record has a fixed size, which gives a second reference
        // read value by value.
        const Mesh slow = readPlyText(layoutFile(layout, Encoding::Little, true));
        // Six vertices every time. The reference must also carry one colour per face whenever the
        // layout has colours, or the later comparisons would prove nothing.
        ASSERT_EQ(ascii.positions.size(), 6u) << name;
        ASSERT_EQ(ascii.faceColours.size(), layout.colour.empty() ? 0 : layout.faceSizes.size())
            << name;
        for (const Encoding encoding : {Encoding::Little, Encoding::Big}) {
            // layoutFile appends to starts, so it is emptied for each byte order.
            starts.clear();
            // Without the extra list and flags, each record has a fixed size or a plain list, and
            // can be read as runs of records.
            const Mesh fast = readPlyText(layoutFile(layout, encoding, false, &starts));
            // The run reading must match both the ASCII mesh and the value-by-value mesh:
            // positions, indices, colours and each face's slice of the indices.
            for (const Mesh* other : {&ascii, &slow}) {
                EXPECT_EQ(fast.positions, other->positions) << name;
                EXPECT_EQ(fast.indices, other->indices) << name;
                EXPECT_EQ(fast.faceColours, other->faceColours) << name;
                ASSERT_EQ(fast.faces.size(), other->faces.size()) << name;
                for (std::size_t f = 0; f < fast.faces.size(); ++f) {
                    EXPECT_EQ(fast.faces[f].firstIndex, other->faces[f].firstIndex) << name;
                    EXPECT_EQ(fast.faces[f].count, other->faces[f].count) << name;
                }
            }
            // Each face records where in the file it began, as a byte offset. It must equal the
            // offset layoutFile noted, so errors raised later can point at the face.
            for (std::size_t f = 0; f < fast.faces.size(); ++f) {
                EXPECT_EQ(fast.faces[f].place.kind, ModelPlace::Kind::Byte) << name;
                EXPECT_EQ(fast.faces[f].place.value, starts.at(f)) << name << " face " << f;
            }
        }
    }
}

// Binary floats are widened exactly; ASCII numbers are read as doubles, never
// through float.
TEST(PlyReader, NumbersKeepTheirValue) {
    // Big-endian, with three different property types, so the widening of each is checked on its
    // own.
    PlyFile binary(Encoding::Big);
    binary.header("element vertex 1\nproperty float x\nproperty double y\nproperty int z\n");
    // The minimum int32 is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int.
    binary.value(0.1f).value(0.1).value<std::int32_t>(-2147483647 - 1);
    const Mesh b = readPlyText(binary.text());
    ASSERT_EQ(b.positions.size(), 1u);
    // A binary float becomes the double nearest to the float 0.1f, not the double 0.1. The double
    // and the int keep their exact values.
    EXPECT_EQ(b.positions[0], (Vector3{static_cast<double>(0.1f), 0.1, -2147483648.0}));

    // The properties are declared float, yet the text is parsed as double: 0.1 stays the double
    // 0.1 and 1e-320, far below the smallest float, survives.
    const Mesh a = readPlyText("ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n"
                               "property float y\nproperty float z\nend_header\n0.1 -0 1e-320\n");
    ASSERT_EQ(a.positions.size(), 1u);
    EXPECT_EQ(a.positions[0].x, 0.1);
    // -0 compares equal to 0, so only the sign bit shows that the sign was kept.
    EXPECT_TRUE(std::signbit(a.positions[0].y));
    EXPECT_EQ(a.positions[0].z, 1e-320);
}

// Each vertex has a single non-zero channel: red 255, green 255 and blue 51 in turn.
TEST(PlyReader, VertexColoursAreAveragedPerFace) {
    PlyFile bytes(Encoding::Little);
    bytes.header("element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                 "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                 "element face 1\nproperty list uchar int vertex_indices\n");
    bytes.value(0.f).value(0.f).value(0.f).value<std::uint8_t>(255).value<std::uint8_t>(0);
    bytes.value<std::uint8_t>(0);
    bytes.value(1.f).value(0.f).value(0.f).value<std::uint8_t>(0).value<std::uint8_t>(255);
    bytes.value<std::uint8_t>(0);
    bytes.value(0.f).value(1.f).value(0.f).value<std::uint8_t>(0).value<std::uint8_t>(0);
    bytes.value<std::uint8_t>(51);
    bytes.value<std::uint8_t>(3).value<std::int32_t>(0).value<std::int32_t>(1);
    bytes.value<std::int32_t>(2);
    const Mesh mesh = readPlyText(bytes.text());
    // Integer channels are scaled by 255 and then averaged over the face's three vertices. Red and
    // green give 1/3, and 51/255 = 0.2 gives 0.2/3 for blue.
    ASSERT_THAT(mesh.faceColours, ElementsAre(Vector3{1.0 / 3.0, 1.0 / 3.0, 0.2 / 3.0}));

    // Float channels are used as they stand. Green (0 + 0 + 0.75)/3 = 0.25 and blue (1 + 0 +
    // 0.5)/3 = 0.5; red is 0.5 everywhere.
    const Mesh floats = readPlyText(
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nproperty float red\nproperty float green\nproperty float blue\n"
        "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
        "0 0 0 0.5 0 1\n1 0 0 0.5 0 0\n0 1 0 0.5 0.75 0.5\n3 0 1 2\n");
    ASSERT_THAT(floats.faceColours, ElementsAre(Vector3{0.5, 0.25, 0.5}));
}

TEST(PlyReader, ErrorsNameTheLineOrTheByte) {
    // Three float vertices of 12 bytes each, so every binary body below puts the face element at
    // 36 bytes past end_header.
    const std::string vertexHeader = "element vertex 3\nproperty float x\nproperty float y\n"
                                     "property float z\n";
    const std::string faceHeader = "element face 1\nproperty list uchar int vertex_indices\n";
    // Little-endian header bytes total 36 + 68 + 54 + 11 = 169, so the face starts at 169 + 36 =
    // 205. Its third index, 9001, is out of range, and the error names byte 205.
    PlyFile outOfRange(Encoding::Little);
    outOfRange.header(vertexHeader + faceHeader);
    for (int i = 0; i < 9; ++i) {
        outOfRange.value(1.0f);
    }
    outOfRange.value<std::uint8_t>(3).value<std::int32_t>(0).value<std::int32_t>(1);
    outOfRange.value<std::int32_t>(9001);
    // Only seven of nine floats are written. The big-endian header is 166 bytes and vertex 2
    // begins 24 bytes in, at 190, which is where the error points.
    PlyFile truncated(Encoding::Big);
    truncated.header(vertexHeader + faceHeader);
    for (int i = 0; i < 7; ++i) {
        truncated.value(1.0f);
    }
    // The list claims 5 indices but the file ends after 2, so the error is placed at the face's
    // start, byte 205.
    PlyFile shortList(Encoding::Little);
    shortList.header(vertexHeader + faceHeader);
    for (int i = 0; i < 9; ++i) {
        shortList.value(1.0f);
    }
    shortList.value<std::uint8_t>(5).value<std::int32_t>(0).value<std::int32_t>(1);
    // With a char count, the list length can be negative. This header is 166 bytes long, so the
    // face starts at 166 + 36 = 202.
    PlyFile negativeList(Encoding::Little);
    negativeList.header(vertexHeader + "element face 1\nproperty list char int vertex_index\n");
    for (int i = 0; i < 9; ++i) {
        negativeList.value(1.0f);
    }
    negativeList.value<std::int8_t>(-3);
    // Only six floats follow a three-vertex header. The NaN, the y of vertex 1, is reported at
    // that vertex's first byte (115 + 12 = 127) before the missing vertex 2 is ever reached.
    PlyFile notANumber(Encoding::Little);
    notANumber.header(vertexHeader);
    notANumber.value(0.f).value(0.f).value(0.f).value(0.f).value(NAN).value(0.f);
    // Faces read a run at a time: the second face is the faulty one.
    const auto secondFace = [&](Encoding encoding, const std::string& list, auto writeIndex,
                                double bad, std::size_t& start) {
        // The first face is valid and the second has its bad value in the middle. An error raised
        // while reading the faces as a run must therefore still name the second face's first byte.
        PlyFile file(encoding);
        file.header(vertexHeader + "element face 2\nproperty list " + list + " vertex_indices\n");
        for (int i = 0; i < 9; ++i) {
            file.value(1.0f);
        }
        file.value<std::uint8_t>(3);
        writeIndex(file, 0);
        writeIndex(file, 1);
        writeIndex(file, 2);
        // start is the offset of the second face's count byte, and the expected message points
        // there.
        start = file.offset();
        file.value<std::uint8_t>(3);
        writeIndex(file, 0);
        writeIndex(file, bad);
        writeIndex(file, 2);
        return file.text();
    };
    std::size_t negativeShortAt = 0, fractionAt = 0, beyondAt = 0;
    // A short list entry can be negative; -2 must be rejected as not being a vertex number.
    const std::string negativeShort = secondFace(
        Encoding::Big, "uchar short",
        [](PlyFile& f, double v) -> PlyFile& { return f.value(static_cast<std::int16_t>(v)); }, -2,
        negativeShortAt);
    // A float entry of 1.5 is not a whole number, so it names no vertex.
    const std::string fraction = secondFace(
        Encoding::Little, "uchar float",
        [](PlyFile& f, double v) -> PlyFile& { return f.value(static_cast<float>(v)); }, 1.5,
        fractionAt);
    // 7 fits in a ushort but exceeds the three vertices.
    const std::string beyond = secondFace(
        Encoding::Little, "uchar ushort",
        [](PlyFile& f, double v) -> PlyFile& { return f.value(static_cast<std::uint16_t>(v)); }, 7,
        beyondAt);
    // The edge element is not used by the mesh, but cutting it short is still an error. Its second
    // edge, numbered 1 of 2 from zero, is reported from its first byte.
    PlyFile cutEdges(Encoding::Little);
    cutEdges.header(vertexHeader + "element edge 2\nproperty int from\nproperty int to\n");
    for (int i = 0; i < 9; ++i) {
        cutEdges.value(1.0f);
    }
    cutEdges.value<std::int32_t>(0).value<std::int32_t>(1);
    const std::size_t secondEdgeAt = cutEdges.offset();
    cutEdges.value<std::int32_t>(1);
    const std::string header = "ply\nformat ascii 1.0\n";
    // Binary errors are worded with "at byte N" in place of the line number that ASCII errors
    // carry.
    const auto atByte = [](std::size_t byte, const std::string& message) {
        return "model.ply: error at byte " + std::to_string(byte) + ": " + message;
    };

    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"negative index in a run", negativeShort,
         atByte(negativeShortAt, "face vertex index -2 is not a vertex number")},
        {"fraction as index in a run", fraction,
         atByte(fractionAt, "face vertex index 1.5 is not a vertex number")},
        {"index out of range in a run", beyond,
         atByte(beyondAt, "face index 7 out of range (the file has 3 vertices)")},
        {"cut in an element passed over", cutEdges.text(),
         atByte(secondEdgeAt, "the file ends inside edge 1 of 2 (is it cut short?)")},
        {"index out of range", outOfRange.text(),
         "model.ply: error at byte 205: face index 9001 out of range (the file has 3 vertices)"},
        {"index out of range, ascii",
         header + vertexHeader + faceHeader + "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",
         "model.ply:13: error: face index 3 out of range (the file has 3 vertices)"},
        {"truncated", truncated.text(),
         "model.ply: error at byte 190: the file ends inside vertex 2 of 3 (is it cut short?)"},
        {"truncated list", shortList.text(),
         "model.ply: error at byte 205: the file ends inside face 0 of 1 (is it cut short?)"},
        {"negative list length", negativeList.text(),
         "model.ply: error at byte 202: a list has a negative length"},
        {"not a finite number", notANumber.text(),
         "model.ply: error at byte 127: vertex 1 has a coordinate that is not a finite number"},
        {"ascii infinity", header + vertexHeader + "end_header\n0 0 inf\n",
         "model.ply:8: error: 'inf' is not a finite number"},
        {"ascii word", header + vertexHeader + "end_header\n0 0 0\n1 one 0\n",
         "model.ply:9: error: expected a number, found 'one'"},
        {"ascii list longer than any file",
         header + vertexHeader + faceHeader + "end_header\n0 0 0\n1 0 0\n0 1 0\n1e300 0 1 2\n",
         "model.ply:13: error: the file ends inside face 0 of 1 (is it cut short?)"},
        {"ascii fraction as index",
         header + vertexHeader + faceHeader + "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1.5 2\n",
         "model.ply:13: error: expected a whole number, found '1.5'"},
        {"no x y z", header + "element vertex 1\nproperty float x\nend_header\n1\n",
         "model.ply:3: error: the vertex element has no x, y and z"},
        {"unknown type", header + "element vertex 1\nproperty flaot x\nend_header\n",
         "model.ply:4: error: unknown property type 'flaot'"},
        {"unknown format", "ply\nformat binary_middle_endian 1.0\nend_header\n",
         "model.ply:2: error: unknown format 'binary_middle_endian'"},
        {"no end of header", header + vertexHeader,
         "model.ply:6: error: the header has no end_header line"},
        {"not ply", "solid cube\n",
         "model.ply:1: error: not a PLY file (its first line is not "
         "'ply')"},
        {"empty", "", "model.ply: error: not a PLY file (its first line is not 'ply')"},
        {"UTF-16", std::string("\xFF\xFEp\0l\0y\0\n\0", 10),
         "model.ply:1: error: the file is UTF-16 text; a PLY header is ASCII"},
        {"property first", header + "property float x\n",
         "model.ply:3: error: a property before the first element"},
    };
    // plyError returns "" when nothing is thrown, so a file that wrongly reads without error fails
    // here too.
    for (const auto& c : cases) {
        EXPECT_EQ(plyError(c.bytes), c.message) << c.name;
    }
}

// Runs of binary elements are read a run at a time: wherever the body is cut,
// the message names the element it ends in and that element's first byte; a
// negative index or one out of range is told at its face; the whole file gives
// the whole mesh.
TEST(PlyReader, ACutAnywhereInABinaryBodyNamesItsElement) {
    // Vertices are 15 bytes (three floats and three uchar), face 0 is 1 + 3·4 = 13 bytes and face
    // 1 is 1 + 4·4 = 17.
    for (const Encoding encoding : {Encoding::Little, Encoding::Big}) {
        PlyFile file(encoding);
        file.header("element vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                    "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                    "element face 2\nproperty list uchar int vertex_indices\n");
        const float corners[4][3] = {{0, 0, 0}, {2, 0, 1}, {2, 2, 1}, {0, 2, 0}};
        for (const auto& c : corners) {
            file.value(c[0]).value(c[1]).value(c[2]);
            file.value<std::uint8_t>(255).value<std::uint8_t>(0).value<std::uint8_t>(51);
        }
        file.value<std::uint8_t>(3).value<std::int32_t>(0).value<std::int32_t>(1);
        file.value<std::int32_t>(2);
        file.value<std::uint8_t>(4).value<std::int32_t>(0).value<std::int32_t>(1);
        file.value<std::int32_t>(2).value<std::int32_t>(3);
        const std::string whole = file.text();
        const Mesh mesh = readPlyText(whole);
        EXPECT_THAT(mesh.positions, ElementsAre(Vector3{0, 0, 0}, Vector3{2, 0, 1},
                                                Vector3{2, 2, 1}, Vector3{0, 2, 0}));
        EXPECT_THAT(mesh.indices, ElementsAre(0u, 1u, 2u, 0u, 1u, 2u, 3u));
        // Every vertex is (255, 0, 51), so each face's average is (1, 0, 0.2).
        EXPECT_EQ(mesh.faceColours.at(1), (Vector3{1, 0, 0.2}));

        // Subtracting the body's 90 bytes from the file's length gives the offset of the first
        // body byte, without counting the header by hand.
        const std::size_t body = whole.size() - 4 * 15 - 13 - 17;
        struct Element {
            std::string name;
            int index;
            std::size_t start;
            std::size_t end;
        };
        std::vector<Element> elements;
        for (int i = 0; i < 4; ++i) {
            elements.push_back(
                {"vertex " + std::to_string(i) + " of 4", i, body + 15 * i, body + 15 * (i + 1)});
        }
        elements.push_back({"face 0 of 2", 0, body + 60, body + 73});
        elements.push_back({"face 1 of 2", 1, body + 73, body + 90});
        // Every prefix that keeps the full header is tried, from an empty body to one byte short
        // of the whole file.
        for (std::size_t cut = body; cut < whole.size(); ++cut) {
            // The element cut into is the first one whose end lies past the cut. A cut exactly at
            // an element's start counts as inside it, so cut = body names vertex 0 at body.
            const auto in = std::find_if(elements.begin(), elements.end(),
                                         [&](const Element& e) { return cut < e.end; });
            EXPECT_EQ(plyError(whole.substr(0, cut)),
                      "model.ply: error at byte " + std::to_string(in->start) +
                          ": the file ends inside " + in->name + " (is it cut short?)")
                << "cut at " << cut;
        }
        std::string negative = whole; // the last index's high byte set
        // The last index is 3. Its high byte is the final byte in little-endian order and the
        // fourth from the end in big-endian. Setting it to 0xff makes 0xff000003, which is
        // -16777213 as an int32.
        negative[whole.size() - (encoding == Encoding::Little ? 1 : 4)] = '\xff';
        EXPECT_EQ(plyError(negative), "model.ply: error at byte " + std::to_string(body + 73) +
                                          ": face vertex index -16777213 is not a vertex number");
        std::string beyond = whole; // the last index names a vertex the file lacks
        // The low byte of the last index is set instead, turning 3 into 9. That exceeds the four
        // vertices and is reported at face 1's start, body + 73.
        beyond[whole.size() - (encoding == Encoding::Little ? 4 : 1)] = '\x09';
        EXPECT_EQ(plyError(beyond), "model.ply: error at byte " + std::to_string(body + 73) +
                                        ": face index 9 out of range (the file has 4 vertices)");
    }
}

// A header may promise any count; the reader must find out from the body, not
// by making room for the promise.
TEST(PlyReader, HugeCountsInTheHeaderCostNothing) {
    // The header is 127 bytes, and 48 zero bytes hold two 24-byte vertices. So the file ends at
    // vertex 2, 127 + 48 = 175, without room ever being made for four billion vertices.
    const std::string header = "ply\nformat binary_little_endian 1.0\n"
                               "element vertex 4000000000\nproperty double x\nproperty double y\n"
                               "property double z\nend_header\n";
    EXPECT_THAT(plyError(header + std::string(48, '\0')),
                HasSubstr("error at byte 175: the file ends inside vertex 2 of 4000000000"));
    // The uint count 0xffffffff asks for over four billion indices right after the 100-byte
    // header. The error names face 0 at byte 100.
    EXPECT_THAT(plyError("ply\nformat binary_little_endian 1.0\nelement face 3\n"
                         "property list uint int vertex_indices\nend_header\n\xff\xff\xff\xff"),
                HasSubstr("error at byte 100: the file ends inside face 0 of 3"));
    // An element without properties holds nothing, however many there are.
    const Mesh mesh = readPlyText("ply\nformat ascii 1.0\nelement nothing 18446744073709551\n"
                                  "element vertex 1\nproperty float x\nproperty float y\n"
                                  "property float z\nend_header\n1 2 3\n");
    EXPECT_THAT(mesh.positions, ElementsAre(Vector3{1, 2, 3}));
    // Nor does a second vertex element without properties, which is passed over.
    const struct {
        const char* format;
        std::string body;
        Vector3 vertex;
    } seconds[] = {
        {"ascii", "1 2 3\n", {1, 2, 3}},
        {"binary_big_endian", std::string("\x3f\x80\0\0\x40\0\0\0\x40\x40\0\0", 12), {1, 2, 3}}};
    for (const auto& c : seconds) {
        // Only the first vertex element supplies positions. The huge count of the second must
        // neither add vertices nor call for body bytes.
        const Mesh second = readPlyText(std::string("ply\nformat ") + c.format +
                                        " 1.0\nelement vertex 1\nproperty float x\n"
                                        "property float y\nproperty float z\n"
                                        "element vertex 4888888888888888889\nend_header\n" +
                                        c.body);
        EXPECT_THAT(second.positions, ElementsAre(c.vertex)) << c.format;
    }
}

TEST(PlyReader, UnknownHeaderLinesAreWarnedAboutAndSkipped) {
    std::vector<std::string> warnings;
    const Mesh mesh = readPlyText("ply\nformat ascii 1.0\nCreated by hand\nelement vertex 1\n"
                                  "property float x\nproperty float y\nproperty float z\n"
                                  "end_header\n1 2 3\n",
                                  &warnings);
    EXPECT_THAT(mesh.positions, ElementsAre(Vector3{1, 2, 3}));
    // The warning quotes only the line's first word and gives the line number, in the same
    // "model.ply:N:" form as errors.
    EXPECT_THAT(warnings, ElementsAre("model.ply:3: warning: unknown header line ignored: "
                                      "'Created'"));
}

} // namespace
} // namespace rt
