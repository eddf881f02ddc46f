// The OBJ and MTL readers: every index form, relative indices, the text's
// layout (CRLF, joined lines, no last line end), exact numbers, materials, and
// each error with its line.
#include <bit>
#include <cstdint>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model_test_support.h"
#include "test_support.h"

namespace rt {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Four square corners plus two texture coordinates and one normal, so the slash forms of the face
// indices have something to name.
const char* const SQUARE_VERTICES = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                    "vt 0 0\nvt 1 0\nvn 0 0 1\n";

// Each form names positions 1 to 4, stored from 0; the last mixes -4, -3/-1/-1, +3 and 4//1, which
// are corners 1, 2, 3 and 4.
TEST(ObjReader, EveryIndexFormNamesTheSameCorners) {
    const struct {
        const char* face;
    } cases[] = {
        {"f 1 2 3 4"},
        {"f 1/1 2/2 3/1 4/2"},
        {"f 1//1 2//1 3//1 4//1"},
        {"f 1/1/1 2/2/1 3/1/1 4/2/1"},
        {"f -4 -3 -2 -1"},
        {"f -4/-2/-1 -3/-1/-1 +3 4//1"},
    };
    for (const auto& c : cases) {
        const test::ObjRead read = test::readObjText(std::string(SQUARE_VERTICES) + c.face + "\n");
        ASSERT_EQ(read.mesh.faces.size(), 1u) << c.face;
        EXPECT_THAT(read.mesh.indices, ElementsAre(0u, 1u, 2u, 3u)) << c.face;
    }
}

// The second face follows a fourth vertex, so -4 is vertex 1 and -1 is vertex 4, giving 0, 1, 3: a
// relative index counts the vertices defined before its line.
TEST(ObjReader, RelativeIndicesCountBackFromTheFaceNotFromTheEnd) {
    const test::ObjRead read = test::readObjText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n"
                                                 "v 5 5 5\nf -4 -3 -1\n");
    ASSERT_EQ(read.mesh.faces.size(), 2u);
    EXPECT_THAT(read.mesh.indices, ElementsAre(0u, 1u, 2u, 0u, 1u, 3u));
}

// Among the cases, a fourth number after x y z is accepted, as are texture and normal parts that
// name nothing defined, since only positions are compared.
TEST(ObjReader, LayoutOfTheTextChangesNothing) {
    const std::string plain = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"CRLF", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n"},
        {"no last line end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3"},
        {"joined lines", "v 0 \\\n0 0\nv 1 0 0\nv 0 1 0\nf 1 \\\r\n 2 3\n"},
        {"comments and groups", "# a comment\nv 0 0 0\no one\ng two\ns 1\nv 1 0 0 # note\n"
                                "v 0 1 0\ns off\nf 1 2 3\n"},
        {"tabs and blank lines", "\n\tv\t0 0   0\n\nv 1 0 0\nv 0 1 0\n\nf  1\t2 3  \n"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBFv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"other spellings of the numbers",
         "v 0e0 -0.0 +0\nv 1. .0 00\nv 0 1E0 0 1\nf 001 2/7 3//7"},
        {"blanks of every kind", "v\f0\v0\r0\nv 1 0 0\t\nv 0 1 0 \r\nf 1\v2\f3\r\n"},
    };
    const Mesh expected = test::readObjText(plain).mesh;
    for (const auto& c : cases) {
        const Mesh mesh = test::readObjText(c.text).mesh;
        EXPECT_EQ(mesh.positions, expected.positions) << c.name;
        EXPECT_EQ(mesh.indices, expected.indices) << c.name;
        ASSERT_EQ(mesh.faces.size(), 1u) << c.name;
    }
    // A joined line keeps the line count right for what follows.
    EXPECT_EQ(test::objError("v 0 \\\n0 0\nv 1 0 0\nv 0 1 0\nf 1 2 \\\n3\nf 7 1 1\n"),
              "model.obj:7: error: face index 7 out of range (the file has 3 vertices)");
}

// The nearest double to the decimal, not a sum of digit values (0.3 is not 3 * 0.1).
TEST(ObjReader, CoordinatesAreTheNearestDoubles) {
    const test::ObjRead read = test::readObjText(
        "v 0.3 -0 1e-320\nv 0.1 +2. 123456789.123456789\nv .5 1E2 2.2250738585072014e-308\n"
        "v 7.000000000000000444089209850062616169452667236328125 1e-400 -3e-324\n"
        "v 7.0000000000000004440892098500626161694526672363281251 0 0\n");
    ASSERT_EQ(read.mesh.positions.size(), 5u);
    const std::vector<Vector3>& p = read.mesh.positions;
    // Comparing the bits shows 0.3 is the nearest double itself, not a value a rounding step away.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(p[0].x), std::bit_cast<std::uint64_t>(0.3));
    EXPECT_TRUE(std::signbit(p[0].y));
    // A subnormal such as 1e-320 is kept, not flushed to zero.
    EXPECT_EQ(p[0].z, 1e-320);
    EXPECT_EQ(p[1].x, 0.1);
    EXPECT_EQ(p[1].y, 2.0);
    EXPECT_EQ(p[1].z, 123456789.123456789);
    EXPECT_EQ(p[2].x, 0.5);
    EXPECT_EQ(p[2].y, 100.0);
    // 2.2250738585072014e-308 is the smallest normal double.
    EXPECT_EQ(p[2].z, std::numeric_limits<double>::min());
    EXPECT_EQ(p[3].x, 7.0);               // halfway between two doubles: to the even one
    EXPECT_EQ(p[4].x, 7.000000000000001); // a hair above halfway: up
    EXPECT_EQ(p[3].y, 0.0);
    // 1e-400 underflows to 0, while -3e-324 lies nearer the smallest subnormal, about -4.94e-324
    // and written -5e-324, than half that, so it rounds away from zero.
    EXPECT_EQ(p[3].z, -5e-324);
}

// Positive indices may name vertices defined later and are checked against the file's final count,
// negative ones against the vertices before their line; index 0, trailing text, an empty or fourth
// slash part and a glued # are each errors, and leading zeros are read as the plain number.
TEST(ObjReader, ErrorsNameTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 9001\n",
         "model.obj:5: error: face index 9001 out of range (the file has 3 vertices)"},
        {"v 0 0 0\nf 1 2 3\nv 1 0 0\nv 0 1 0\n", ""}, // defined later: fine
        {"v 0 0 0\nv 1 0 0\nf 1 2 0\n",
         "model.obj:3: error: face index 0 (indices count from 1, or back from -1)"},
        {"v 0 0 0\nv 1 0 0\nf -1 -2 -3\nv 0 1 0\n",
         "model.obj:3: error: face index -3 out of range (2 vertices are defined before this "
         "line)"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999\n",
         "model.obj:4: error: face index 99999999999 out of range (the file has 3 vertices)"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3x\n", "model.obj:4: error: expected a face index, "
                                                  "found '3x'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3/a\n",
         "model.obj:4: error: expected a face index, found '3/a'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3//\n",
         "model.obj:4: error: expected a face index, found '3//'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/1/1 2 3\n",
         "model.obj:4: error: expected a face index, found '1/1/1/1'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3/+1\n", ""},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0003\nf 1 2 0000000004\n",
         "model.obj:5: error: face index 4 out of range (the file has 3 vertices)"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3#\n",
         "model.obj:4: error: expected a face index, found '3#'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0 0x1\n", "model.obj:3: error: expected a number, found '0x1'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 1e\n", "model.obj:3: error: expected a number, found '1e'"},
        {"v 0 0 0\nv 1 0\n", "model.obj:2: error: a vertex needs three coordinates"},
        {"v 0 0 zero\n", "model.obj:1: error: expected a number, found 'zero'"},
        {"v 0 nan 0\n", "model.obj:1: error: coordinate 'nan' is not a finite number"},
        {"v 0 0 -inf\n", "model.obj:1: error: coordinate '-inf' is not a finite number"},
        {"v 0 1e999 0\n", "model.obj:1: error: coordinate '1e999' is not a finite number"},
        {"v 1 2 3.1+e2\n", "model.obj:1: error: expected a number, found '3.1+e2'"},
        {"usemtl\n", "model.obj:1: error: usemtl needs a material name"},
        {"\xFF\xFEv\0 \0", "model.obj: error: the file is UTF-16 (or binary) text; save it as "
                           "UTF-8 or ASCII"},
    };
    // An empty message means the text must read without error.
    for (const auto& c : cases) {
        EXPECT_EQ(test::objError(c.text), c.message) << c.text;
    }
    // UTF-16 without a byte order mark shows itself by its zero bytes.
    EXPECT_THAT(test::objError(std::string("v\0 \0"
                                           "0\0",
                                           6)),
                HasSubstr("UTF-16"));
}

// Three materials: glass with most keys, grey whose single Kd number stands for all three
// channels, and a name with a space in it.
const char* const MATERIALS = "newmtl glass\n"
                              "Kd 0.1 0.2 0.3\nKs 0.3 0.6 0.9\nNs 80\nNi 1.5\nTf 0.9 0.95 1\n"
                              "d 0.5\nillum 7\nmap_Kd glass.png\n"
                              "newmtl grey\nKd 0.5\nKa 1 1 1\n"
                              "newmtl two words\nKd 1 0 0\n";

TEST(MtlReader, MapsWhatTheSceneMaterialHasAndNamesTheRest) {
    const test::ObjRead read = test::readObjText(
        "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
        "usemtl glass\nf 1 2 3\nusemtl grey\nf 1 2 3\nusemtl two words\nf 1 2 3\nf 3 2 1\n",
        {{"lib.mtl", MATERIALS}});
    const Mesh& mesh = read.mesh;
    ASSERT_EQ(mesh.faces.size(), 4u);
    ASSERT_EQ(mesh.materials.size(), 3u);
    const MeshMaterial& glass = mesh.materials[mesh.faces[0].material];
    EXPECT_EQ(glass.name, "glass");
    EXPECT_EQ(glass.colour, (Vector3{0.1, 0.2, 0.3}));
    // Reflectivity is the mean of the three Ks numbers.
    EXPECT_EQ(glass.reflectivity, (0.3 + 0.6 + 0.9) / 3.0);
    EXPECT_EQ(glass.shininess, 80.0);
    // Ni 1.5 gives permittivity 2.25, its square.
    EXPECT_EQ(glass.permittivity, 2.25);
    EXPECT_EQ(glass.attenuation, (Vector3{0.9, 0.95, 1.0}));
    const Material resolved =
        resolveMaterial(glass, makeMaterial({1, 1, 1}, 0, 1, {1, 1, 1}, 7, 3));
    // With Ni in the library the permeability becomes 1 and the index stays 1.5, whatever the base
    // material holds.
    EXPECT_EQ(resolved.permeability, 1.0);
    EXPECT_EQ(resolved.refractiveIndex, 1.5);

    const MeshMaterial& grey = mesh.materials[mesh.faces[1].material];
    EXPECT_EQ(grey.colour, (Vector3{0.5, 0.5, 0.5}));
    // Grey has no Ks, so resolving takes the base reflectivity 0.25, and with no Ni the index 2 is
    // the square root of the base's 4 times 1.
    EXPECT_FALSE(grey.reflectivity.has_value());
    const Material greyResolved =
        resolveMaterial(grey, makeMaterial({1, 1, 1}, 0.25, 9, {1, 1, 1}, 4, 1));
    EXPECT_EQ(greyResolved.reflectivity, 0.25);
    EXPECT_EQ(greyResolved.refractiveIndex, 2.0);
    EXPECT_EQ(mesh.materials[mesh.faces[2].material].name, "two words");
    // A name used again maps to the same material, not a second copy.
    EXPECT_EQ(mesh.faces[3].material, mesh.faces[2].material);
    // Keys without a scene counterpart are listed in one warning, in the order first met.
    EXPECT_THAT(read.warnings,
                ElementsAre("lib.mtl: warning: ignored (no counterpart in the scene's material): "
                            "d, illum, map_Kd, Ka"));
}

// The missing library is warned about with its mtllib line; the unknown name gets one warning for
// its two faces, and all three faces before usemtl grey get the default.
TEST(MtlReader, MissingLibrariesAndUnknownNamesGiveTheDefaultWithOneWarning) {
    const test::ObjRead read =
        test::readObjText("mtllib gone.mtl\nmtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                          "f 1 2 3\nusemtl nowhere\nf 1 2 3\nf 1 2 3\nusemtl grey\nf 1 2 3\n",
                          {{"lib.mtl", "newmtl grey\nKd 0.5 0.5 0.5\n"}});
    const Mesh& mesh = read.mesh;
    ASSERT_EQ(mesh.faces.size(), 4u);
    EXPECT_EQ(mesh.faces[0].material, DEFAULT_MATERIAL);
    EXPECT_EQ(mesh.faces[1].material, DEFAULT_MATERIAL);
    EXPECT_EQ(mesh.faces[2].material, DEFAULT_MATERIAL);
    EXPECT_EQ(mesh.materials.at(mesh.faces[3].material).name, "grey");
    EXPECT_THAT(read.warnings,
                ElementsAre("model.obj:1: warning: cannot read the material library gone.mtl (No "
                            "such file or directory); its materials are replaced by the default "
                            "material",
                            "model.obj: warning: unknown material nowhere: those faces get the "
                            "default material"));
}

// A broken library is reported with its place, and its faces get the default.
TEST(MtlReader, ErrorsNameTheLibraryAndLineAndCostOnlyItsMaterials) {
    const struct {
        const char* library;
        const char* message;
    } cases[] = {
        {"newmtl a\nKd 1 x 1\n", "lib.mtl:2: error: expected a finite number, found 'x'"},
        {"Kd 1 1 1\n", "lib.mtl:1: error: Kd before the first newmtl"},
        {"newmtl a\nKs 1 1\n", "lib.mtl:2: error: Ks needs one or three numbers"},
        {"newmtl\n", "lib.mtl:1: error: newmtl needs a material name"},
        {"newmtl a\nNi\n", "lib.mtl:2: error: Ni needs a number"},
    };
    for (const auto& c : cases) {
        const test::ObjRead read =
            test::readObjText("mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n",
                              {{"lib.mtl", c.library}});
        // A library error becomes a warning on the mtllib line, and the library's materials are
        // not used, so the face naming a gets the default.
        EXPECT_THAT(read.warnings,
                    ::testing::Contains("model.obj:1: warning: the material library lib.mtl is "
                                        "not used: " +
                                        std::string(c.message)))
            << c.library;
        ASSERT_EQ(read.mesh.faces.size(), 1u);
        EXPECT_EQ(read.mesh.faces[0].material, DEFAULT_MATERIAL);
    }
}

} // namespace
} // namespace rt

namespace rt {
namespace {

// The room made for a text read from a file in parts is the room made for it whole.
TEST(ObjStatementCounter, CountsTheSameLinesInPartsAsWhole) {
    // The text mixes a byte order mark, CRLF, a tab, vt and vn lines, a comment, an fo line and a
    // usemtl naming f; only the three v and three f statements count.
    const std::string text = "\xEF\xBB\xBFv 0 0 0\r\nv\t1 0 0\nvt 0 0\nvn 0 0 1\n# v 1 2 3\n"
                             "f 1 2 3\nfo 1 2 3\n\nf\t1 2 3\nv 0 1 0\nusemtl f x\nf 1 2 3";
    ObjStatementCounter whole;
    whole.count(text);
    EXPECT_EQ(whole.vertices(), 3u);
    EXPECT_EQ(whole.faces(), 3u);
    // Each cut, including ones inside the byte order mark and the CRLF, first shows the counter a
    // prefix and then the full text, which must end with the same counts as one call.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        ObjStatementCounter parts;
        parts.count(std::string_view(text).substr(0, cut));
        parts.count(text);
        EXPECT_EQ(parts.vertices(), 3u) << cut;
        EXPECT_EQ(parts.faces(), 3u) << cut;
    }
}

} // namespace
} // namespace rt
