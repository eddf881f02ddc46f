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

enum class Encoding { Ascii, Little, Big };

// A PLY file written value by value in the chosen encoding.
class PlyFile {
public:
    explicit PlyFile(Encoding encoding) : encoding_(encoding) {}

    PlyFile& header(const std::string& lines) {
        header_ += lines;
        return *this;
    }

    template <typename T> PlyFile& value(T v) {
        if (encoding_ == Encoding::Ascii) {
            char text[64];
            if constexpr (std::is_floating_point_v<T>) {
                std::snprintf(text, sizeof text, "%.17g ", static_cast<double>(v));
            } else {
                std::snprintf(text, sizeof text, "%lld ", static_cast<long long>(v));
            }
            body_ += text;
            return *this;
        }
        char raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        if ((encoding_ == Encoding::Big) == (std::endian::native == std::endian::little)) {
            std::reverse(raw, raw + sizeof(T));
        }
        body_.append(raw, sizeof(T));
        return *this;
    }

    PlyFile& lineEnd() {
        if (encoding_ == Encoding::Ascii) {
            body_ += '\n';
        }
        return *this;
    }

    std::string text() const {
        const char* format = encoding_ == Encoding::Ascii    ? "ascii"
                             : encoding_ == Encoding::Little ? "binary_little_endian"
                                                             : "binary_big_endian";
        return "ply\nformat " + std::string(format) + " 1.0\n" + header_ + "end_header\n" + body_;
    }

private:
    Encoding encoding_;
    std::string header_;
    std::string body_;
};

Mesh readPlyText(const std::string& bytes, std::vector<std::string>* warningsOut = nullptr) {
    ModelWarnings warnings;
    Mesh mesh = readPly(bytes, "model.ply", warnings);
    if (warningsOut) {
        *warningsOut = warnings.messages;
    }
    return mesh;
}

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
    PlyFile file(encoding);
    file.header("comment made by a test\nelement vertex 4\nproperty " + std::string(xType) +
                " x\nproperty float nx\nproperty " + xType + " y\nproperty " + xType +
                " z\nelement edge 1\nproperty list uchar int ends\nproperty double weight\n"
                "element face 2\nproperty uchar flags\nproperty list " +
                countType + " " + indexType + " " + listName + "\n");
    const X corners[4][3] = {{0, 0, 0}, {2, 0, 1}, {2, 2, 1}, {0, 2, 0}};
    for (const auto& c : corners) {
        file.value(c[0]).value(0.5f).value(c[1]).value(c[2]).lineEnd();
    }
    file.value<std::uint8_t>(2).value<std::int32_t>(0).value<std::int32_t>(1).value(3.5);
    file.lineEnd();
    file.value<std::uint8_t>(7).value(C(3)).value(I(0)).value(I(1)).value(I(2)).lineEnd();
    file.value<std::uint8_t>(7).value(C(4)).value(I(0)).value(I(1)).value(I(2)).value(I(3));
    return file.lineEnd().text();
}

TEST(PlyReader, EveryEncodingAndTypeGivesTheSameMesh) {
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
    for (const auto& c : cases) {
        const Mesh mesh = readPlyText(c.file);
        EXPECT_THAT(mesh.positions, ElementsAre(Vector3{0, 0, 0}, Vector3{2, 0, 1},
                                                Vector3{2, 2, 1}, Vector3{0, 2, 0}))
            << c.name;
        EXPECT_THAT(mesh.indices, ElementsAre(0u, 1u, 2u, 0u, 1u, 2u, 3u)) << c.name;
        ASSERT_EQ(mesh.faces.size(), 2u) << c.name;
        EXPECT_EQ(mesh.faces[1].count, 4u) << c.name;
        EXPECT_TRUE(mesh.faceColours.empty()) << c.name;
    }
}

// Binary floats are widened exactly; ASCII numbers are read as doubles, never
// through float.
TEST(PlyReader, NumbersKeepTheirValue) {
    PlyFile binary(Encoding::Big);
    binary.header("element vertex 1\nproperty float x\nproperty double y\nproperty int z\n");
    binary.value(0.1f).value(0.1).value<std::int32_t>(-2147483647 - 1);
    const Mesh b = readPlyText(binary.text());
    ASSERT_EQ(b.positions.size(), 1u);
    EXPECT_EQ(b.positions[0], (Vector3{static_cast<double>(0.1f), 0.1, -2147483648.0}));

    const Mesh a = readPlyText("ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n"
                               "property float y\nproperty float z\nend_header\n0.1 -0 1e-320\n");
    ASSERT_EQ(a.positions.size(), 1u);
    EXPECT_EQ(a.positions[0].x, 0.1);
    EXPECT_TRUE(std::signbit(a.positions[0].y));
    EXPECT_EQ(a.positions[0].z, 1e-320);
}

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
    ASSERT_THAT(mesh.faceColours, ElementsAre(Vector3{1.0 / 3.0, 1.0 / 3.0, 0.2 / 3.0}));

    const Mesh floats = readPlyText(
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nproperty float red\nproperty float green\nproperty float blue\n"
        "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
        "0 0 0 0.5 0 1\n1 0 0 0.5 0 0\n0 1 0 0.5 0.75 0.5\n3 0 1 2\n");
    ASSERT_THAT(floats.faceColours, ElementsAre(Vector3{0.5, 0.25, 0.5}));
}

TEST(PlyReader, ErrorsNameTheLineOrTheByte) {
    const std::string vertexHeader = "element vertex 3\nproperty float x\nproperty float y\n"
                                     "property float z\n";
    const std::string faceHeader = "element face 1\nproperty list uchar int vertex_indices\n";
    PlyFile outOfRange(Encoding::Little);
    outOfRange.header(vertexHeader + faceHeader);
    for (int i = 0; i < 9; ++i) {
        outOfRange.value(1.0f);
    }
    outOfRange.value<std::uint8_t>(3).value<std::int32_t>(0).value<std::int32_t>(1);
    outOfRange.value<std::int32_t>(9001);
    PlyFile truncated(Encoding::Big);
    truncated.header(vertexHeader + faceHeader);
    for (int i = 0; i < 7; ++i) {
        truncated.value(1.0f);
    }
    PlyFile shortList(Encoding::Little);
    shortList.header(vertexHeader + faceHeader);
    for (int i = 0; i < 9; ++i) {
        shortList.value(1.0f);
    }
    shortList.value<std::uint8_t>(5).value<std::int32_t>(0).value<std::int32_t>(1);
    PlyFile negativeList(Encoding::Little);
    negativeList.header(vertexHeader + "element face 1\nproperty list char int vertex_index\n");
    for (int i = 0; i < 9; ++i) {
        negativeList.value(1.0f);
    }
    negativeList.value<std::int8_t>(-3);
    PlyFile notANumber(Encoding::Little);
    notANumber.header(vertexHeader);
    notANumber.value(0.f).value(0.f).value(0.f).value(0.f).value(NAN).value(0.f);
    const std::string header = "ply\nformat ascii 1.0\n";

    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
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
    for (const auto& c : cases) {
        EXPECT_EQ(plyError(c.bytes), c.message) << c.name;
    }
}

// Runs of binary elements are read a run at a time: wherever the body is cut,
// the message names the element it ends in and that element's first byte; a
// negative index is told at its face; the whole file gives the whole mesh.
TEST(PlyReader, ACutAnywhereInABinaryBodyNamesItsElement) {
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
        EXPECT_EQ(mesh.faceColours.at(1), (Vector3{1, 0, 0.2}));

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
        for (std::size_t cut = body; cut < whole.size(); ++cut) {
            const auto in = std::find_if(elements.begin(), elements.end(),
                                         [&](const Element& e) { return cut < e.end; });
            EXPECT_EQ(plyError(whole.substr(0, cut)),
                      "model.ply: error at byte " + std::to_string(in->start) +
                          ": the file ends inside " + in->name + " (is it cut short?)")
                << "cut at " << cut;
        }
        std::string negative = whole; // the last index's high byte set
        negative[whole.size() - (encoding == Encoding::Little ? 1 : 4)] = '\xff';
        EXPECT_EQ(plyError(negative), "model.ply: error at byte " + std::to_string(body + 73) +
                                          ": face vertex index -16777213 is not a vertex number");
    }
}

// A header may promise any count; the reader must find out from the body, not
// by making room for the promise.
TEST(PlyReader, HugeCountsInTheHeaderCostNothing) {
    const std::string header = "ply\nformat binary_little_endian 1.0\n"
                               "element vertex 4000000000\nproperty double x\nproperty double y\n"
                               "property double z\nend_header\n";
    EXPECT_THAT(plyError(header + std::string(48, '\0')),
                HasSubstr("error at byte 175: the file ends inside vertex 2 of 4000000000"));
    EXPECT_THAT(plyError("ply\nformat binary_little_endian 1.0\nelement face 3\n"
                         "property list uint int vertex_indices\nend_header\n\xff\xff\xff\xff"),
                HasSubstr("error at byte 100: the file ends inside face 0 of 3"));
    // An element without properties holds nothing, however many there are.
    const Mesh mesh = readPlyText("ply\nformat ascii 1.0\nelement nothing 18446744073709551\n"
                                  "element vertex 1\nproperty float x\nproperty float y\n"
                                  "property float z\nend_header\n1 2 3\n");
    EXPECT_THAT(mesh.positions, ElementsAre(Vector3{1, 2, 3}));
}

TEST(PlyReader, UnknownHeaderLinesAreWarnedAboutAndSkipped) {
    std::vector<std::string> warnings;
    const Mesh mesh = readPlyText("ply\nformat ascii 1.0\nCreated by hand\nelement vertex 1\n"
                                  "property float x\nproperty float y\nproperty float z\n"
                                  "end_header\n1 2 3\n",
                                  &warnings);
    EXPECT_THAT(mesh.positions, ElementsAre(Vector3{1, 2, 3}));
    EXPECT_THAT(warnings, ElementsAre("model.ply:3: warning: unknown header line ignored: "
                                      "'Created'"));
}

} // namespace
} // namespace rt
