// Tests of the scene file reader: the fields of every record, the traps of the
// grammar, what a broken file leaves in the scene and where the report points.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scene/scene_loader.h"

// Every allocation passes here so that a test can see the largest single request.
namespace {
// Every replaced operator new raises this value. A test sets it to 0 before the load it measures
// and reads it afterwards; it is atomic because allocations may come from any thread.
std::atomic<std::size_t> largestAllocation{0};
}

// GCC cannot tell that these replacements pair malloc with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // The loop raises the stored maximum. On failure compare_exchange_weak reloads seen, so the
    // loop ends once the stored value is at least size, and a spurious failure simply retries.
    std::size_t seen = largestAllocation.load();
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
    // malloc(0) may return a null pointer, which would look like a failure. Asking for one byte
    // keeps zero-size requests non-null, as operator new must.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
// The nothrow forms too (temporary buffers of the standard algorithms use them), so
// that every allocation is seen and is released by the matching replacement.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Forwards to the replacement above so that its request is counted too, and turns bad_alloc
    // into the null pointer this form must return.
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// Every replacement allocates with malloc, so each delete form frees with free. The array forms
// are not replaced; their defaults call these.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
// The size is not needed, because free takes only the pointer.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace rt {
// Lets gtest print Vector3 values in failure messages and lets dump write them. It lives in rt so
// that argument-dependent lookup finds it for rt::Vector3.
std::ostream& operator<<(std::ostream& out, Vector3 v) {
    return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}
} // namespace rt

using namespace rt;

namespace {

const std::string SPHERE = "Sphere(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1\n";
const std::string LIGHT = "Light(1,2,3) (1,1,1) 0.5\n";
// A sphere with every field zero, which an interrupted sphere record is expected to leave when
// nothing after its letter was read.
const std::string ZERO_SPHERE = "Sphere(0,0,0) 0 (0,0,0) 0 0 (0,0,0) 0 0\n";
// A record's material part with every field zero, added after the fields a broken record did read.
const std::string ZERO_MATERIAL = "(0,0,0) 0 0 (0,0,0) 0 0\n";

struct Loaded {
    Scene scene;
    LoadReport report;
};

// Reads through an istringstream, so the stream can seek.
Loaded load(const std::string& text) {
    std::istringstream input(text);
    Loaded loaded;
    loaded.report = readScene(input, loaded.scene);
    return loaded;
}

// A stream that cannot seek back, as a pipe or a terminal cannot.
class UnseekableText : public std::streambuf {
public:
    // The whole text is one get area from the start, so no underflow happens before its end.
    // seekoff and seekpos keep the basic_streambuf defaults, which fail, so tellg and every seek
    // fail.
    explicit UnseekableText(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

private:
    std::string text_;
};

// source is declared before input, so it outlives the stream that reads it.
Loaded loadUnseekable(const std::string& text) {
    UnseekableText source(text);
    std::istream input(&source);
    Loaded loaded;
    loaded.report = readScene(input, loaded.scene);
    return loaded;
}

// Builds a path under tests/data of the tree named by the RAYTRACER_SOURCE_DIR macro.
std::string dataFile(const char* name) {
    return std::string(RAYTRACER_SOURCE_DIR) + "/tests/data/" + name;
}

// Object i as it was added: its shape and material.
SceneObject objectOf(const Scene& scene, std::uint32_t i) {
    return makeSceneObject(shapeAt(scene, i), materialAt(scene, i));
}

void dumpGeometry(std::ostream& out, const SceneObject& object) {
    // One case per kind, each printing the kind's word and its vectors. A polygon prints its
    // stored vertexCount before the vertices, so a count that disagrees with the vertices held
    // shows in the dump.
    switch (kindOf(object.geometry)) {
    case ObjectKind::Sphere: {
        const auto& sphere = std::get<SphereGeometry>(object.geometry);
        out << "sphere " << sphere.centre << ' ' << sphere.radius;
        break;
    }
    case ObjectKind::Box: {
        const auto& box = std::get<BoxGeometry>(object.geometry);
        out << "box " << box.corner << box.axis1 << box.axis2 << box.axis3;
        break;
    }
    case ObjectKind::Polygon: {
        const auto& polygon = std::get<PolygonGeometry>(object.geometry);
        out << "polygon " << polygon.vertexCount << ':';
        for (const Vector3& vertex : polygon.vertices) {
            out << vertex;
        }
        break;
    }
    case ObjectKind::Ellipsoid: {
        const auto& ellipsoid = std::get<EllipsoidGeometry>(object.geometry);
        out << "ellipsoid " << ellipsoid.centre << ellipsoid.axis1 << ellipsoid.axis2
            << ellipsoid.axis3;
        break;
    }
    case ObjectKind::Octahedron: {
        const auto& octahedron = std::get<OctahedronGeometry>(object.geometry);
        out << "octahedron " << octahedron.centre << octahedron.axis1 << octahedron.axis2
            << octahedron.axis3;
        break;
    }
    }
}

// The six values of a material record and the index derived from them, each
// compared on its own so that a failure names the field.
void expectMaterial(const Material& actual, const Material& expected) {
    EXPECT_EQ(actual.colour, expected.colour);
    EXPECT_EQ(actual.reflectivity, expected.reflectivity);
    EXPECT_EQ(actual.shininess, expected.shininess);
    EXPECT_EQ(actual.attenuation, expected.attenuation);
    EXPECT_EQ(actual.permittivity, expected.permittivity);
    EXPECT_EQ(actual.permeability, expected.permeability);
    // The index is derived, not read. The expectations in this file fit the square root of
    // permittivity times permeability: 9 and 4 give 6, and 2.25 and 1 give 1.5.
    EXPECT_EQ(actual.refractiveIndex, expected.refractiveIndex);
}

// Every value the loader can set, exact to the last bit, one line per record.
std::string dump(const Scene& scene) {
    std::ostringstream out;
    // Seventeen significant digits tell any two doubles apart, so equal dumps mean equal values,
    // not just values that print alike.
    out.precision(17);
    const Camera& camera = scene.camera;
    // Camera, ambient colour and air come first, then the lights, then the objects in index order.
    out << "camera " << camera.windowCentre << camera.right << camera.down << camera.eyeOffset
        << ' ' << camera.aspectRatio << "\nambient " << scene.ambientColour << "\nair "
        << scene.air.permittivity << ' ' << scene.air.permeability << ' ' << scene.air.attenuation
        << ' ' << scene.air.refractiveIndex << '\n';
    for (const Light& light : scene.lights) {
        out << "light " << light.position << light.colour << ' ' << light.radius << '\n';
    }
    for (std::uint32_t i = 0; i < objectCount(scene); ++i) {
        const SceneObject object = objectOf(scene, i);
        dumpGeometry(out, object);
        out << " material " << object.material.colour << ' ' << object.material.reflectivity << ' '
            << object.material.shininess << ' ' << object.material.attenuation << ' '
            << object.material.permittivity << ' ' << object.material.permeability << ' '
            << object.material.refractiveIndex << '\n';
    }
    return out.str();
}

// The report's warnings as "LINE:COLUMN: MESSAGE" lines.
std::string warningLines(const LoadReport& report) {
    // Only warnings, not the problem, in the same format as Equivalent's warnings field.
    std::string lines;
    for (const LoadWarning& warning : report.warnings) {
        lines += std::to_string(warning.line) + ":" + std::to_string(warning.column) + ": " +
                 warning.message + "\n";
    }
    return lines;
}

std::array<Vector3, 4> solidVectors(const SceneObject& object) {
    // The four vectors in the order a solid's record gives them. For any other kind the test fails
    // and four default vectors are returned.
    switch (kindOf(object.geometry)) {
    case ObjectKind::Box: {
        const auto& box = std::get<BoxGeometry>(object.geometry);
        return {box.corner, box.axis1, box.axis2, box.axis3};
    }
    case ObjectKind::Ellipsoid: {
        const auto& ellipsoid = std::get<EllipsoidGeometry>(object.geometry);
        return {ellipsoid.centre, ellipsoid.axis1, ellipsoid.axis2, ellipsoid.axis3};
    }
    case ObjectKind::Octahedron: {
        const auto& octahedron = std::get<OctahedronGeometry>(object.geometry);
        return {octahedron.centre, octahedron.axis1, octahedron.axis2, octahedron.axis3};
    }
    default:
        ADD_FAILURE() << "not a solid with four vectors";
        return {};
    }
}

} // namespace

TEST(SceneLoader, SphereRecordFillsEveryField) {
    // Five filler characters after the letter, none of them interpreted.
    const Loaded loaded = load("S#Bx!A(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1");
    // clean() also requires no warnings, as WarningsAloneMakeALoadUnclean shows, so the filler
    // characters must not raise any.
    EXPECT_TRUE(loaded.report.clean()) << describe(loaded.report);
    ASSERT_EQ(objectCount(loaded.scene), 1u);
    EXPECT_EQ(lightCount(loaded.scene), 0u);
    const SceneObject sphere = objectOf(loaded.scene, 0);
    ASSERT_EQ(kindOf(sphere.geometry), ObjectKind::Sphere);
    EXPECT_EQ(std::get<SphereGeometry>(sphere.geometry).centre, (Vector3{0, 0, -5}));
    EXPECT_EQ(std::get<SphereGeometry>(sphere.geometry).radius, 1.0);
    // The material's order is colour, reflectivity, shininess, attenuation, permittivity,
    // permeability, then the derived index, which is 1 for a permittivity and permeability of 1.
    expectMaterial(sphere.material, {{1, 0, 0}, 0.5, 20, {1, 1, 1}, 1, 1, 1});
}

TEST(SceneLoader, LightRecordFillsPositionColourAndRadius) {
    const Loaded loaded = load("Light(-3,5,6) (0.8,0.7,0.6) 0.25");
    EXPECT_TRUE(loaded.report.clean()) << describe(loaded.report);
    ASSERT_EQ(lightCount(loaded.scene), 1u);
    EXPECT_EQ(objectCount(loaded.scene), 0u);
    EXPECT_EQ(lightAt(loaded.scene, 0).position, (Vector3{-3, 5, 6}));
    EXPECT_EQ(lightAt(loaded.scene, 0).colour, (Vector3{0.8, 0.7, 0.6}));
    EXPECT_EQ(lightAt(loaded.scene, 0).radius, 0.25);
}

TEST(SceneLoader, FileWithOnlyACameraKeepsEveryOtherDefault) {
    // Only the camera is given, so every other value must equal the defaults checked below.
    const Loaded loaded = load("Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2)\n");
    EXPECT_TRUE(loaded.report.clean()) << describe(loaded.report);
    const Camera& camera = loaded.scene.camera;
    EXPECT_EQ(camera.windowCentre, (Vector3{0, 1, 4}));
    EXPECT_EQ(camera.right, (Vector3{1, 0, 0}));
    // The third vector of the record is stored negated: (0,0.75,0) in the text becomes down
    // (0,-0.75,0).
    EXPECT_EQ(camera.down, (Vector3{0, -0.75, 0}));
    EXPECT_EQ(camera.eyeOffset, (Vector3{0, 0, 2}));
    // 1 / 0.75, about 1.333, for a right vector of length 1 and a third vector of length 0.75.
    EXPECT_EQ(camera.aspectRatio, 1.0 / 0.75);
    EXPECT_EQ(objectCount(loaded.scene), 0u);
    EXPECT_EQ(lightCount(loaded.scene), 0u);
    EXPECT_EQ(loaded.scene.ambientColour, (Vector3{0, 0, 0}));
    EXPECT_EQ(loaded.scene.air.permittivity, 1.0);
    EXPECT_EQ(loaded.scene.air.permeability, 1.0);
    EXPECT_EQ(loaded.scene.air.attenuation, (Vector3{1, 1, 1}));
    EXPECT_EQ(loaded.scene.air.refractiveIndex, 1.0);
}

TEST(SceneLoader, AmbientAndAirRecords) {
    const Loaded loaded = load("AMbient(0.1,0.2,0.3)\nAIr 2.25 1 (0.9,0.8,0.7)\n");
    EXPECT_TRUE(loaded.report.clean()) << describe(loaded.report);
    EXPECT_EQ(loaded.scene.ambientColour, (Vector3{0.1, 0.2, 0.3}));
    EXPECT_EQ(loaded.scene.air.permittivity, 2.25);
    EXPECT_EQ(loaded.scene.air.permeability, 1.0);
    EXPECT_EQ(loaded.scene.air.attenuation, (Vector3{0.9, 0.8, 0.7}));
    // The 2.25 and 1 read from the text give an index of 1.5.
    EXPECT_EQ(loaded.scene.air.refractiveIndex, 1.5);
}

TEST(SceneLoader, SolidsTakeTheirFourVectorsAndMaterialInFileOrder) {
    // Each record word and the kind it creates; DoublePyramid creates an Octahedron.
    const struct {
        std::string word;
        ObjectKind kind;
    } solids[] = {
        {"Box", ObjectKind::Box},
        {"Ellipsoid", ObjectKind::Ellipsoid},
        {"DoublePyramid", ObjectKind::Octahedron},
    };
    for (const auto& solid : solids) {
        SCOPED_TRACE(solid.word);
        const Loaded loaded = load(solid.word + "(1,2,3) (4,0,0) (0,5,0) (0,0,6) (0.1,0.2,0.3) "
                                                "0.4 50 (0.6,0.7,0.8) 9 4");
        EXPECT_TRUE(loaded.report.clean()) << describe(loaded.report);
        ASSERT_EQ(objectCount(loaded.scene), 1u);
        const SceneObject object = objectOf(loaded.scene, 0);
        ASSERT_EQ(kindOf(object.geometry), solid.kind);
        const std::array<Vector3, 4> expected = {Vector3{1, 2, 3}, Vector3{4, 0, 0},
                                                 Vector3{0, 5, 0}, Vector3{0, 0, 6}};
        EXPECT_EQ(solidVectors(object), expected);
        // A permittivity of 9 and a permeability of 4 give an index of 6.
        expectMaterial(object.material, {{0.1, 0.2, 0.3}, 0.4, 50, {0.6, 0.7, 0.8}, 9, 4, 6});
    }
}

TEST(SceneLoader, BoxAndEllipsoidRecordsDeriveTheirData) {
    const Loaded loaded = load("Box(1,2,3) (4,0,0) (0,5,0) (0,0,6) (1,1,1) 0 1 (1,1,1) 1 1\n"
                               "Ellipsoid(0,0,0) (2,0,0) (0,4,0) (0,0,8) (1,1,1) 0 1 (1,1,1) 1 1");
    ASSERT_EQ(objectCount(loaded.scene), 2u);
    const auto box = std::get<BoxGeometry>(shapeAt(loaded.scene, 0));
    EXPECT_EQ(box.planes[0].point, (Vector3{1, 2, 3}));
    // The corner (1,2,3) is the first plane's point, and (4,0,0) × (0,0,6) = (0·6 − 0·0, 0·0 −
    // 4·6, 4·0 − 0·0) = (0,−24,0).
    EXPECT_EQ(box.planes[0].normal, (Vector3{0, -24, 0})); // axis1 x axis3
    // The axes (2,0,0), (0,4,0) and (0,0,8) are independent, so the flag is expected to be set.
    EXPECT_TRUE(std::get<EllipsoidGeometry>(shapeAt(loaded.scene, 1)).invertible);
}

TEST(SceneLoader, DoublePyramidRecordBuildsOutwardFaceNormals) {
    const Loaded loaded =
        load("DoublePyramid(0,0,0) (0,1,0) (1,0,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1");
    ASSERT_EQ(objectCount(loaded.scene), 1u);
    const auto octahedron = std::get<OctahedronGeometry>(shapeAt(loaded.scene, 0));
    // With centre 0 and axes (0,1,0), (1,0,0) and (0,0,1), face k lies at middle[k % 4]: plus and
    // minus the second and third axes in turn.
    const std::array<Vector3, 4> middle = {Vector3{1, 0, 0}, Vector3{0, 0, 1}, Vector3{-1, 0, 0},
                                           Vector3{0, 0, -1}};
    const std::array<Vector3, 8> raw = {Vector3{1, 1, 0},   Vector3{0, 1, 1},  Vector3{-1, -1, 0},
                                        Vector3{0, -1, -1}, Vector3{1, -1, 0}, Vector3{0, -1, 1},
                                        Vector3{-1, 1, 0},  Vector3{0, 1, -1}};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(octahedron.facePoints[k], middle[k % 4]);
        // Each raw normal has length √2, so dividing by √2 gives unit normals. EXPECT_EQ asks for
        // exactly the bits that division produces.
        EXPECT_EQ(octahedron.faceNormals[k], raw[k] / std::sqrt(2.0));
    }
}

TEST(SceneLoader, PolygonReadsCountThenVerticesThenMaterial) {
    const Loaded loaded =
        load("Polygon 3 (0,0,0) (1,0,0) (0,1,0) (0.5,0.6,0.7) 0.1 5 (1,1,1) 2.25 1");
    EXPECT_TRUE(loaded.report.clean()) << describe(loaded.report);
    ASSERT_EQ(objectCount(loaded.scene), 1u);
    const SceneObject object = objectOf(loaded.scene, 0);
    ASSERT_EQ(kindOf(object.geometry), ObjectKind::Polygon);
    const auto& polygon = std::get<PolygonGeometry>(object.geometry);
    EXPECT_EQ(polygon.vertexCount, 3u);
    EXPECT_EQ(polygon.vertices, (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(object.material.colour, (Vector3{0.5, 0.6, 0.7}));
    EXPECT_EQ(object.material.refractiveIndex, 1.5);
}

TEST(SceneLoader, PolygonWithCountZeroHasItsMaterialRightAfterTheCount) {
    // With a count of 0 the first bracket after it is already the material colour. The LIGHT after
    // it shows that loading goes on past the record.
    const Loaded loaded = load("Polygon 0 (0.5,0.6,0.7) 0.1 5 (0.9,0.8,0.7) 2.25 1\n" + LIGHT);
    EXPECT_TRUE(loaded.report.clean()) << describe(loaded.report);
    ASSERT_EQ(objectCount(loaded.scene), 1u);
    EXPECT_EQ(lightCount(loaded.scene), 1u);
    const SceneObject object = objectOf(loaded.scene, 0);
    ASSERT_EQ(kindOf(object.geometry), ObjectKind::Polygon);
    EXPECT_EQ(std::get<PolygonGeometry>(object.geometry).vertexCount, 0u);
    EXPECT_TRUE(std::get<PolygonGeometry>(object.geometry).vertices.empty());
    expectMaterial(object.material, {{0.5, 0.6, 0.7}, 0.1, 5, {0.9, 0.8, 0.7}, 2.25, 1, 1.5});
}

// A text and a plainer text that must load into exactly the same scene, without
// a problem and with exactly the warnings given.
struct Equivalent {
    const char* name;
    std::string text;
    std::string readsAs;
    // Checks that the plain text itself loads what the row means, so a plain text that loads less
    // than intended is caught rather than compared.
    std::uint32_t records;     // lights plus objects the plainer text holds
    // Empty means the text must load without any warning.
    std::string warnings = ""; // "LINE:COLUMN: MESSAGE" each, one a line
};

// gtest prints a parameter through PrintTo. Only the name is printed, because texts reach ten
// million characters.
void PrintTo(const Equivalent& row, std::ostream* out) {
    *out << row.name;
}

class SceneLoaderReadsAs : public ::testing::TestWithParam<Equivalent> {};

// The text may warn, but only as given, and must not stop; the plain text must load with neither a
// warning nor a problem.
TEST_P(SceneLoaderReadsAs, SameSceneAsThePlainText) {
    const Equivalent& row = GetParam();
    const Loaded loaded = load(row.text);
    const Loaded plain = load(row.readsAs);
    EXPECT_FALSE(loaded.report.problem) << describe(loaded.report);
    EXPECT_EQ(warningLines(loaded.report), row.warnings);
    ASSERT_TRUE(plain.report.clean()) << describe(plain.report) << warningLines(plain.report);
    EXPECT_EQ(lightCount(plain.scene) + objectCount(plain.scene), row.records);
    EXPECT_EQ(dump(loaded.scene), dump(plain.scene));
}

// '#' plus 1000 characters is 1001 in all, so the warning's column, 1002, is the first character
// after the comment.
const std::string LONG_COMMENT_1000 = "#" + std::string(1000, 'x');
const std::string LONG_COMMENT_999 = "#" + std::string(999, 'x');
const std::string LONG_COMMENT_WARNING =
    "1:1002: comment longer than 1000 characters; the rest of the line is read as records\n";
// Past its first 1000 characters a comment's dashes are dropped one at a time.
const std::string COMMENT_OF_TEN_MILLION = "# " + std::string(10'000'000, '-') + "\n";

// Every character that is no record letter, and blanks, over and over.
std::string onlySeparators() {
    // Characters and line ends that start no record, repeated 20,000 times, about 920,000
    // characters in all.
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        // The 'e' is the pattern's tenth character, with the tab counted as one column, so the
        // only warning expected is at 1:10; no later 'e' raises another.
        text += "(,) ;\t.-+e|[]{}<>/\\'\"!?=_*&^%$@~`0123456789 \r\n";
    }
    return text;
}

// The lambda at the end turns row names into test names, so they must be unique identifiers. The
// comment rows expect the 1000 characters after '#' to be skipped and the rest of the line read
// from column 1002. After '#' and 999 'x's, the 'S' of SPHERE is the thousandth character, so
// reading resumes at "phere".
INSTANTIATE_TEST_SUITE_P(
    Grammar, SceneLoaderReadsAs,
    ::testing::Values(
        // Where the blanks and line ends fall does not matter.
        Equivalent{"WordsAndBlanksAnywhere",
                   "S p h e r e ( 0 , 0 , -5 ) 1 ( 1 , 0 , 0 ) 0.5 20 ( 1 , 1 , 1 ) 1 1", SPHERE,
                   1},
        Equivalent{"EveryTokenOnItsOwnLine",
                   "Sphere\n(\n0,\n0,\n-5\n)\n1\n(1,0,0)\t0.5\r\n20\n(1,1,1)\n1\n1\n", SPHERE, 1},
        Equivalent{"NoBlanksBetweenBracketedTokens", "Sphere(0,0,-5)1(1,0,0)0.5 20(1,1,1)1 1",
                   SPHERE, 1},
        Equivalent{"AnyCharacterSeparates", "Sphere[0;0;-5] 1 <1|0|0> 0.5 20 {1/1/1} 1 1", SPHERE,
                   1},
        Equivalent{"OtherSpellingsOfNumbers",
                   "Sphere(+0,0e0,-5.0) 1.000 (1,0,0) .5 2e1 (1,1,1) 1 1", SPHERE, 1},
        Equivalent{"UnderflowReadsAsZero", "Sphere(0,0,-5) 1e-400 (1,0,0) 0.5 20 (1,1,1) 1 1",
                   "Sphere(0,0,-5) 0 (1,0,0) 0.5 20 (1,1,1) 1 1", 1},
        // Comments.
        Equivalent{"CommentHidesRecords", "# Sphere(1,1,1) 1 in a comment\n" + LIGHT, LIGHT, 1},
        Equivalent{"CommentAtTheEndWithoutLineEnd", LIGHT + "# the end", LIGHT, 1},
        Equivalent{"CommentOf999EndsAtItsLineEnd", LONG_COMMENT_999 + "\n" + SPHERE, SPHERE, 1},
        Equivalent{"CommentLongerThan1000ResumesAfter1000", LONG_COMMENT_1000 + SPHERE, SPHERE, 1,
                   LONG_COMMENT_WARNING},
        Equivalent{"LetterAsThe1000thCharacterIsDiscarded", LONG_COMMENT_999 + SPHERE, "", 0,
                   LONG_COMMENT_WARNING +
                       "1:1002: 'phere' is not a record; skipped to the next record letter\n"},
        Equivalent{"CommentOf1000EndsAtTheLineEndRightAfterIt", LONG_COMMENT_1000 + "\n" + SPHERE,
                   SPHERE, 1},
        Equivalent{"LongCommentOnALaterLine", LIGHT + LONG_COMMENT_1000 + " " + LIGHT,
                   LIGHT + LIGHT, 2,
                   "2:1002: comment longer than 1000 characters; the rest of the line is read as "
                   "records\n"},
        Equivalent{"OnlyTheFirstLongCommentIsReported",
                   LONG_COMMENT_1000 + " \n" + LONG_COMMENT_1000 + " \n" + SPHERE, SPHERE, 1,
                   LONG_COMMENT_WARNING},
        Equivalent{"CommentOfTenMillionCharacters", COMMENT_OF_TEN_MILLION + SPHERE, SPHERE, 1,
                   LONG_COMMENT_WARNING},
        // A letter is a word, even the 'e' of an exponent.
        Equivalent{"OnlySeparators", onlySeparators(), "", 0,
                   "1:10: 'e' is not a record; skipped to the next record letter\n"},
        Equivalent{"OnlyBlanks", std::string(100000, ' ') + "\n\t\r\v\f", "", 0},
        Equivalent{"HashInsideARecordIsAFiller", "S#####(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1",
                   SPHERE, 1},
        // The letter after A.
        Equivalent{"AXIsDroppedAsAPair", "AXAMbient(0.1,0.2,0.3)", "AMbient(0.1,0.2,0.3)", 0,
                   "1:1: 'AX' is not a record; skipped to the next record letter\n"},
        Equivalent{"AEatsTheLetterAfterIt", "A" + SPHERE, "", 0,
                   "1:1: 'ASphere' is not a record; skipped to the next record letter\n"},
        Equivalent{"AmbientInLowerCaseIsNothing", "Ambient(0.1,0.2,0.3)\nAir 2.25 1 (1,1,1)", "", 0,
                   "1:1: 'Ambient' is not a record; skipped to the next record letter\n"},
        // Letters that start nothing.
        Equivalent{"LowerCaseAAndS", "a s a(0,0,0) s(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1", "", 0,
                   "1:1: 'a' is not a record; skipped to the next record letter\n"},
        Equivalent{"LowerCaseWords",
                   "sphere(0,0,-5) 1 light(1,2,3) camera(0,0,0) box polygon 3 ellipsoid", "", 0,
                   "1:1: 'sphere' is not a record; skipped to the next record letter\n"},
        Equivalent{"DigitsAndPunctuationBetweenRecords", "1 2 3 ; ! ?\n" + SPHERE + "42 ) ,",
                   SPHERE, 1},
        // Mistyped record letters: the first word is reported where it starts.
        Equivalent{"MistypedRecordLetter",
                   LIGHT + LIGHT + LIGHT + LIGHT + "s" + SPHERE.substr(1) + LIGHT,
                   LIGHT + LIGHT + LIGHT + LIGHT + LIGHT, 5,
                   "5:1: 'sphere' is not a record; skipped to the next record letter\n"},
        Equivalent{"OnlyTheFirstWordIsReported",
                   "\n\t  light(1,2,3) (1,1,1) 0.5\nsphere(0,0,-5) 1\n" + LIGHT, LIGHT, 1,
                   "2:4: 'light' is not a record; skipped to the next record letter\n"},
        Equivalent{"WordGoesOnOverDigits", "sphere2(0,0,-5) 1\n" + LIGHT, LIGHT, 1,
                   "1:1: 'sphere2' is not a record; skipped to the next record letter\n"},
        Equivalent{"WordEndsAtABlank", "ab cd\n" + LIGHT, LIGHT, 1,
                   "1:1: 'ab' is not a record; skipped to the next record letter\n"},
        Equivalent{"WordEndsAtARecordLetter", "xyLight(1,2,3) (1,1,1) 0.5", LIGHT, 1,
                   "1:1: 'xy' is not a record; skipped to the next record letter\n"},
        Equivalent{"WordThenLongComment",
                   "sphere\n" + LONG_COMMENT_1000 + "Light(1,2,3) (1,1,1) 0.5", LIGHT, 1,
                   "1:1: 'sphere' is not a record; skipped to the next record letter\n"
                   "2:1002: comment longer than 1000 characters; the rest of the line is read "
                   "as records\n"},
        // Capitals in running text.
        Equivalent{"CapitalThatIsNoRecordLetter", "Made with care\n" + SPHERE, SPHERE, 1,
                   "1:1: 'Made' is not a record; skipped to the next record letter\n"},
        Equivalent{"WordWhoseCapitalStartsARecord", "my Lamps(1,2,3) (1,1,1) 0.5", LIGHT, 1,
                   "1:1: 'my' is not a record; skipped to the next record letter\n"},
        // The last camera, ambient and air record wins.
        Equivalent{
            "SecondCameraWins",
            "Camera(1,2,3) (2,0,0) (0,1,0) (0,0,1)\nCamera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2)",
            "Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2)", 0},
        Equivalent{"SecondAmbientWins", "AMbient(0.5,0.5,0.5) AMbient(0.1,0.2,0.3)",
                   "AMbient(0.1,0.2,0.3)", 0},
        Equivalent{"SecondAirWins", "AIr 4 1 (0.5,0.5,0.5) AIr 2.25 1 (1,1,0.9)",
                   "AIr 2.25 1 (1,1,0.9)", 0}),
    [](const ::testing::TestParamInfo<Equivalent>& info) { return info.param.name; });

// A file that stops making sense: what is applied and where the report points.
struct Broken {
    const char* name;
    std::string text;
    // Unread fields are written out as zeros, as in "Sphere(0,0,-5) 1 (1,0,0) 0 0 (0,0,0) 0 0"
    // when reading stops at an x in the colour.
    std::string readsAs; // the records applied, written out in full
    // Line and column where the problem was found, counted from 1.
    std::uint64_t line;
    std::uint64_t column;
    // The words that describe writes after "expected ".
    std::string expected;
};

void PrintTo(const Broken& row, std::ostream* out) {
    *out << row.name;
}

class SceneLoaderBrokenFile : public ::testing::TestWithParam<Broken> {};

// readsAs must load clean, the broken text's scene must equal it, and the problem must have the
// given place and expectation.
TEST_P(SceneLoaderBrokenFile, AppliesTheRecordWithZerosAndStops) {
    const Broken& row = GetParam();
    const Loaded loaded = load(row.text);
    const Loaded applied = load(row.readsAs);
    ASSERT_TRUE(applied.report.clean()) << describe(applied.report);
    EXPECT_EQ(dump(loaded.scene), dump(applied.scene));
    ASSERT_TRUE(loaded.report.opened);
    ASSERT_TRUE(loaded.report.problem.has_value());
    EXPECT_EQ(loaded.report.problem->line, row.line);
    EXPECT_EQ(loaded.report.problem->column, row.column);
    EXPECT_EQ(loaded.report.problem->expected, row.expected);
    // The same place when the stream cannot be read again.
    const Loaded piped = loadUnseekable(row.text);
    ASSERT_TRUE(piped.report.problem.has_value());
    EXPECT_EQ(piped.report.problem->line, row.line);
    EXPECT_EQ(piped.report.problem->column, row.column);
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, SceneLoaderBrokenFile,
    ::testing::Values(
        Broken{"FailedNumberMidRecord",
               LIGHT + "Sphere(0,0,-5) 1 (1,0,x) 0.5 20 (1,1,1) 1 1\n" + LIGHT,
               LIGHT + "Sphere(0,0,-5) 1 (1,0,0) 0 0 (0,0,0) 0 0", 2, 23, "a number"},
        Broken{"EndOfFileInsideRecord", "Sphere(0,0,-5) 1 (1,0",
               "Sphere(0,0,-5) 1 (1,0,0) 0 0 (0,0,0) 0 0", 1, 22,
               "a separator before the end of the file"},
        Broken{"EndOfFileAfterTheLetter", LIGHT + "S", LIGHT + ZERO_SPHERE, 2, 2,
               "a separator before the end of the file"},
        Broken{"EndOfFileAfterA", LIGHT + "A", LIGHT, 2, 2,
               "'I' or 'M' after 'A' before the end of the file"},
        Broken{"OneFillerTooFew", "Sphre(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1\n" + LIGHT,
               ZERO_SPHERE, 1, 8, "a number"},
        Broken{"TitleLineWithoutHash", "Scene by Ann\n" + SPHERE, ZERO_SPHERE, 1, 10, "a number"},
        Broken{"IncompleteExponent", "Sphere(0,0,-5) 1 (1e,0,0) 0.5 20 (1,1,1) 1 1",
               "Sphere(0,0,-5) 1 " + ZERO_MATERIAL, 1, 21, "a number"},
        Broken{"InfinityIsNoNumber", "Sphere(0,0,-5) inf (1,0,0) 0.5 20 (1,1,1) 1 1",
               "Sphere(0,0,-5) 0 " + ZERO_MATERIAL, 1, 16, "a number"},
        Broken{"NumberTooLarge", "Sphere(0,0,-5) 1e999 (1,0,0) 0.5 20 (1,1,1) 1 1\n" + LIGHT,
               "Sphere(0,0,-5) 0 " + ZERO_MATERIAL, 1, 16, "a number within the range of a double"},
        Broken{"NegativeNumberTooLarge", "Sphere(0,0,-5) -1e999 (1,0,0) 0.5 20 (1,1,1) 1 1",
               "Sphere(0,0,-5) 0 " + ZERO_MATERIAL, 1, 16, "a number within the range of a double"},
        Broken{"NumberTooLargeAtTheEnd", "Sphere(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1e999",
               "Sphere(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 0", 1, 43,
               "a number within the range of a double"},
        Broken{"CountIsAWord", "Polygon four (0,0,0) (1,0,0) (0,1,0) (1,1,1) 0 1 (1,1,1) 1 1",
               "Polygon 0 " + ZERO_MATERIAL, 1, 9, "a vertex count"},
        Broken{"CountTooLarge",
               "Polygon 4294967296 (0,0,0) (1,0,0) (0,1,0) (1,1,1) 0 1 (1,1,1) 1 1",
               "Polygon 0 " + ZERO_MATERIAL, 1, 9, "a vertex count of at most 4294967295"},
        Broken{"CountBeyondTheEndOfFile", "Polygon 5 (0,0,0) (1,0,0) (1,1,0)",
               "Polygon 3 (0,0,0) (1,0,0) (1,1,0) " + ZERO_MATERIAL, 1, 34,
               "a separator before the end of the file"},
        Broken{"VertexCutShort", "Polygon 3 (0,0,0) (1,0,0) (1,1",
               "Polygon 2 (0,0,0) (1,0,0) " + ZERO_MATERIAL, 1, 31,
               "a separator before the end of the file"},
        // Every number of the last vertex is read, but not its closing bracket.
        Broken{"FileEndsWhereTheBracketBelongs", "Polygon 3 (0,0,0) (1,0,0) (0,1,0\n",
               "Polygon 2 (0,0,0) (1,0,0) " + ZERO_MATERIAL, 2, 1,
               "a separator before the end of the file"},
        Broken{"CountSwallowsTheMaterial",
               "Polygon 4 (0,0,0) (1,0,0) (1,1,0) (0.5,0.5,0.5) 0.1 5 (1,1,1) 2.25 1\n" + LIGHT,
               "Polygon 4 (0,0,0) (1,0,0) (1,1,0) (0.5,0.5,0.5) (0.1,0,0) 0 0 (0,0,0) 0 0", 1, 55,
               "a number"},
        Broken{"HugeCountSwallowsTheNextRecord",
               "Polygon 4000000000 (0,0,0) (1,0,0) (0,1,0)\n" + SPHERE,
               "Polygon 3 (0,0,0) (1,0,0) (0,1,0) " + ZERO_MATERIAL, 2, 2, "a number"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return info.param.name; });

TEST(SceneLoader, HugeVertexCountAllocatesOnlyForTheVerticesRead) {
    // 4294967295 is the largest 32-bit unsigned value, the largest count the CountTooLarge row
    // allows.
    for (const char* count : {"4000000000", "4294967295"}) {
        SCOPED_TRACE(count);
        std::istringstream input(std::string("Polygon ") + count + " (0,0,0) (1,0,0) (0,1,0)");
        Scene scene;
        // Reset just before the load, so only this load's requests are measured.
        largestAllocation = 0;
        readScene(input, scene);
        // Storage for four billion vertices would far exceed 1 MiB at any size per vertex, so the
        // count given must not be used to reserve storage.
        EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20);
        ASSERT_EQ(objectCount(scene), 1u);
        const auto polygon = std::get<PolygonGeometry>(shapeAt(scene, 0));
        // The polygon holds the three vertices read, and its count is stored as 3, not as the
        // count in the text.
        EXPECT_EQ(polygon.vertexCount, 3u);
        EXPECT_EQ(polygon.vertices.size(), 3u);
    }
}

TEST(SceneLoader, ProblemIsDescribedWithLineColumnAndExpectation) {
    const Loaded loaded = load(LIGHT + "Sphere(0,0,-5) 1 (1,0,x) 0.5 20 (1,1,1) 1 1\n");
    // describe writes a problem as "line L, column C: expected X".
    EXPECT_EQ(describe(loaded.report), "line 2, column 23: expected a number");
    // A load with neither a problem nor a warning is described as "read completely".
    EXPECT_EQ(describe(load(SPHERE).report), "read completely");
}

// The example file is read line by line into two texts: as it is, and joined onto one line with
// blanks. Both loads must agree in every value.
TEST(SceneLoader, AllRecordsOnOneLineLoadLikeOneRecordPerLine) {
    std::ifstream file(dataFile("example_scene.txt"));
    ASSERT_TRUE(file);
    std::string perLine;
    std::string oneLine;
    // getline drops each line end, so perLine puts one back, including after a final line that had
    // none.
    for (std::string line; std::getline(file, line);) {
        perLine += line + "\n";
        if (!line.starts_with('#')) { // a comment would swallow the rest of the line
            oneLine += line + " ";
        }
    }
    const Loaded fromLines = load(perLine);
    const Loaded fromOneLine = load(oneLine);
    EXPECT_TRUE(fromLines.report.clean()) << describe(fromLines.report);
    EXPECT_TRUE(fromOneLine.report.clean()) << describe(fromOneLine.report);
    EXPECT_EQ(objectCount(fromLines.scene), 6u);
    EXPECT_EQ(dump(fromOneLine.scene), dump(fromLines.scene));
}

// The reader takes the text in pieces of this size.
constexpr std::size_t READER_BUFFER = std::size_t{256} << 10;

TEST(SceneLoader, LongCommentAcrossTheBufferEndStillEndsAfter1000Characters) {
    // Each cut puts the end of the 256 KiB buffer that many characters into the 1001-character
    // comment. The end falls after the '#' for cut 1, after the comment's last 'x' for 1001, and
    // after the 'S' that follows for 1002.
    for (std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{500}, std::size_t{1000},
                            std::size_t{1001}, std::size_t{1002}}) {
        SCOPED_TRACE(::testing::Message() << "buffer end " << cut << " characters into it");
        const std::size_t padding = READER_BUFFER - cut;
        const Loaded loaded = load(std::string(padding, ' ') + LONG_COMMENT_1000 + SPHERE);
        EXPECT_FALSE(loaded.report.problem) << describe(loaded.report);
        EXPECT_EQ(dump(loaded.scene), dump(load(SPHERE).scene));
        EXPECT_EQ(warningLines(loaded.report),
                  "1:" + std::to_string(padding + 1002) +
                      ": comment longer than 1000 characters; the rest of the line is read as "
                      "records\n");
    }
}

// Places far into the text, past several refills of the reader, and lines
// that cross the end of a piece.
TEST(SceneLoader, PlacesStayExactMoreThanThreeBuffersIn) {
    std::string text;
    std::uint64_t lines = 0;
    // Each step adds one whole line, which is a LIGHT, an empty line or a numbered comment, so
    // lines counts the lines. The loop stops once the text is more than three buffers plus 12,345
    // characters long.
    for (int i = 0; text.size() < 3 * READER_BUFFER + 12345; ++i) {
        text += i % 3 == 0 ? LIGHT : i % 3 == 1 ? "\n" : "# a note " + std::to_string(i) + "\n";
        ++lines;
    }
    // A lower-case word indented by two blanks, expected as a warning at column 3 of line lines +
    // 1.
    text += "  box(1,2,3)\n";
    // Its 'x' is column 23 of line lines + 2.
    text += "Sphere(0,0,-5) 1 (1,0,x) 0.5 20 (1,1,1) 1 1\n";
    // The unseekable run cannot seek back, so its places must come out the same without doing so.
    for (const bool seekable : {true, false}) {
        SCOPED_TRACE(seekable ? "seekable" : "unseekable");
        const Loaded loaded = seekable ? load(text) : loadUnseekable(text);
        EXPECT_EQ(warningLines(loaded.report),
                  std::to_string(lines + 1) +
                      ":3: 'box' is not a record; skipped to the next record letter\n");
        ASSERT_TRUE(loaded.report.problem.has_value());
        EXPECT_EQ(loaded.report.problem->line, lines + 2);
        EXPECT_EQ(loaded.report.problem->column, 23u);
    }
}

TEST(SceneLoader, MessagesComeInFileOrderWithTheProblemLast) {
    const Loaded loaded = load("sphere(0,0,-5) 1\n" + LONG_COMMENT_1000 + " \n" +
                               "Sphere(0,0,-5) 1 (1,0,x) 0.5 20 (1,1,1) 1 1\n");
    EXPECT_FALSE(loaded.report.clean());
    // loadMessages lists the warnings and the problem together in file order. The problem comes
    // last and is the only message marked as having stopped loading.
    const std::vector<LoadMessage> messages = loadMessages(loaded.report);
    ASSERT_EQ(messages.size(), 3u);
    const struct {
        std::uint64_t line;
        std::uint64_t column;
        std::string text;
        bool stoppedLoading;
    } expected[] = {
        {1, 1, "'sphere' is not a record; skipped to the next record letter", false},
        {2, 1002, "comment longer than 1000 characters; the rest of the line is read as records",
         false},
        {3, 23, "expected a number", true},
    };
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i].line, expected[i].line);
        EXPECT_EQ(messages[i].column, expected[i].column);
        EXPECT_EQ(messages[i].text, expected[i].text);
        EXPECT_EQ(messages[i].stoppedLoading, expected[i].stoppedLoading);
    }
    // The problem alone, as before there were warnings.
    EXPECT_EQ(describe(loaded.report), "line 3, column 23: expected a number");
}

TEST(SceneLoader, WarningsAloneMakeALoadUnclean) {
    // 'sphere' in lower case is only a warning, and the SPHERE after it still loads.
    const Loaded loaded = load("sphere\n" + SPHERE);
    EXPECT_FALSE(loaded.report.problem);
    EXPECT_FALSE(loaded.report.clean());
    EXPECT_EQ(objectCount(loaded.scene), 1u);
}

TEST(SceneLoaderFile, FileThatCannotBeOpenedIsOneMessageWithoutAPlace) {
    Scene scene;
    const LoadReport report = loadSceneFile(dataFile("no_such_scene.txt"), scene);
    const std::vector<LoadMessage> messages = loadMessages(report);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].line, 0u);
    // "cannot open: " followed by the system's reason for the failure.
    EXPECT_EQ(messages[0].text, "cannot open: No such file or directory");
    EXPECT_TRUE(messages[0].stoppedLoading);
}

TEST(SceneLoader, SecondReadStartsFromAnEmptyScene) {
    Scene scene;
    // The first text sets a camera, an ambient colour, a sphere and a light; the second holds only
    // a light.
    std::istringstream first("Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2) AMbient(0.1,0.1,0.1) " +
                             SPHERE + LIGHT);
    readScene(first, scene);
    ASSERT_EQ(objectCount(scene), 1u);
    std::istringstream second(LIGHT);
    readScene(second, scene);
    // A default Scene plus that one light, so the camera, ambient colour and sphere from the first
    // read must all be gone.
    Scene expected;
    addLight(expected, {{1, 2, 3}, {1, 1, 1}, 0.5});
    EXPECT_EQ(dump(scene), dump(expected));
}

TEST(SceneLoader, TenThousandRecordsLoad) {
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        const std::string n = std::to_string(i);
        // Every fifth record, where i % 5 == 4, is a light, giving 8000 spheres and 2000 lights,
        // each with its record number as x.
        text += i % 5 == 4 ? "Light(" + n + ",0,0) (1,1,1) 0.5\n"
                           : "Sphere(" + n + ",0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1\n";
    }
    const Loaded loaded = load(text);
    EXPECT_TRUE(loaded.report.clean()) << describe(loaded.report);
    ASSERT_EQ(objectCount(loaded.scene), 8000u);
    ASSERT_EQ(lightCount(loaded.scene), 2000u);
    for (std::uint32_t k : {0u, 4000u, 7999u}) {
        // Sphere k is record k + k / 4 in integer division: k = 4000 is record 5000 and k = 7999
        // is record 9998. Its centre x is that record number.
        const double record = k + k / 4; // every fifth record is a light
        EXPECT_EQ(std::get<SphereGeometry>(shapeAt(loaded.scene, k)).centre.x, record);
    }
    // The last light is record 9999.
    EXPECT_EQ(lightAt(loaded.scene, 1999).position.x, 9999.0);
}

TEST(SceneLoaderFile, ExampleSceneLoadsEveryRecord) {
    Scene scene;
    const LoadReport report = loadSceneFile(dataFile("example_scene.txt"), scene);
    EXPECT_TRUE(report.clean()) << describe(report);
    EXPECT_EQ(lightCount(scene), 2u);
    ASSERT_EQ(objectCount(scene), 6u);
    const ObjectKind kinds[] = {ObjectKind::Sphere,    ObjectKind::Sphere,     ObjectKind::Box,
                                ObjectKind::Ellipsoid, ObjectKind::Octahedron, ObjectKind::Polygon};
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(kindOf(shapeAt(scene, i)), kinds[i]);
    }
    EXPECT_EQ(materialAt(scene, 1).refractiveIndex, 100.0);
    EXPECT_EQ(scene.ambientColour, (Vector3{0.1, 0.1, 0.1}));
    EXPECT_EQ(scene.camera.aspectRatio, 1.0 / 0.75);
}

TEST(SceneLoaderFile, MissingFileOrDirectoryStillResetsTheScene) {
    // A missing file and a directory both fail to open.
    const std::string unopenable[] = {dataFile("no_such_scene.txt"),
                                      std::string(RAYTRACER_SOURCE_DIR) + "/tests/data"};
    for (const std::string& path : unopenable) {
        SCOPED_TRACE(path);
        Scene scene;
        // The example is loaded first, six objects, so that a reset can be seen.
        ASSERT_TRUE(loadSceneFile(dataFile("example_scene.txt"), scene).clean());
        ASSERT_EQ(objectCount(scene), 6u);
        const LoadReport report = loadSceneFile(path, scene);
        EXPECT_FALSE(report.opened);
        EXPECT_FALSE(report.openError.empty());
        EXPECT_TRUE(describe(report).starts_with("cannot open: "));
        // Equal to a default Scene in every value that dump writes.
        EXPECT_EQ(dump(scene), dump(Scene{}));
    }
}

namespace {

// A file in the temporary folder for one test, removed afterwards.
class ScratchFile {
public:
    // The process id in the name keeps test processes that run at the same time from sharing a
    // file.
    ScratchFile(const std::string& name, const std::string& contents)
        : path_(std::filesystem::temp_directory_path() /
                ("scene_loader_test_" + std::to_string(getpid()) + "_" + name)) {
        // The temporary ofstream writes and closes at the end of the statement, so the file is
        // complete before the test uses it.
        std::ofstream(path_, std::ios::binary) << contents;
    }
    // Copying is deleted because each copy's destructor would remove the same file.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() { std::filesystem::remove(path_); }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The conventional id of the unprivileged user "nobody".
constexpr uid_t UNPRIVILEGED_USER = 65534;

// How loading an unreadable file went, told by a child process to its parent.
enum UnreadableOutcome { AsExpected = 0, Opened = 1, NotReset = 2, WrongReason = 3, NoUser = 4 };

// Returns an UnreadableOutcome, which also serves as the child's exit status after fork. The
// example is loaded first so that the reset can be seen.
int loadUnreadable(const std::filesystem::path& path) {
    Scene scene;
    loadSceneFile(dataFile("example_scene.txt"), scene);
    const LoadReport report = loadSceneFile(path, scene);
    if (report.opened) {
        return Opened;
    }
    if (dump(scene) != dump(Scene{})) {
        return NotReset;
    }
    return describe(report) == "cannot open: Permission denied" ? AsExpected : WrongReason;
}

} // namespace

TEST(SceneLoaderFile, LongCommentLineIsSkippedWithoutBeingHeld) {
    // The ten million dashes sit in a real file, so loadSceneFile reads them from disk.
    const ScratchFile file("long_comment.txt", COMMENT_OF_TEN_MILLION + SPHERE);
    Scene scene;
    largestAllocation = 0;
    const LoadReport report = loadSceneFile(file.path(), scene);
    // A largest single request under 1 MiB shows that the ten-million-character line is never held
    // whole.
    EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20);
    EXPECT_FALSE(report.problem) << describe(report);
    EXPECT_EQ(warningLines(report), LONG_COMMENT_WARNING);
    EXPECT_EQ(objectCount(scene), 1u);
}

// Permissions do not stop root, so as root the load runs in a child as an ordinary user.
TEST(SceneLoaderFile, UnreadableFileStillResetsTheScene) {
    const ScratchFile file("unreadable.txt", SPHERE);
    // Mode 0 takes every permission away, so an ordinary user's open fails with "Permission
    // denied".
    ASSERT_EQ(chmod(file.path().c_str(), 0), 0);
    // Permissions stop every user but root, so any other user runs the check in this process.
    if (geteuid() != 0) {
        EXPECT_EQ(loadUnreadable(file.path()), AsExpected);
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because once setuid gives up root the process may no longer
        // change its group.
        if (setgid(UNPRIVILEGED_USER) != 0 || setuid(UNPRIVILEGED_USER) != 0) {
            _exit(NoUser);
        }
        // _exit ends the child without atexit handlers and without flushing stdio buffers copied
        // from the parent, so the outcome number is the child's only result.
        _exit(loadUnreadable(file.path()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal fails here rather than at the status check.
    ASSERT_TRUE(WIFEXITED(status));
    // NoUser means the child could not switch users, so the check never ran.
    if (WEXITSTATUS(status) == NoUser) {
        GTEST_SKIP() << "running as root, and cannot become an ordinary user";
    }
    EXPECT_EQ(WEXITSTATUS(status), AsExpected);
}

// A file that opens but whose first read fails (this process's own memory at address 0).
TEST(SceneLoaderFile, ReadErrorIsReportedAndLeavesTheResetScene) {
    Scene scene;
    ASSERT_TRUE(loadSceneFile(dataFile("example_scene.txt"), scene).clean());
    const LoadReport report = loadSceneFile("/proc/self/mem", scene);
    // Opening must succeed and only the read fail, so the report shows an opened file with a
    // problem, not an open error.
    EXPECT_TRUE(report.opened);
    ASSERT_TRUE(report.problem.has_value());
    EXPECT_EQ(describe(report), "expected readable input (the read failed)");
    // The example's objects are gone even though nothing was read.
    EXPECT_EQ(dump(scene), dump(Scene{}));
}

namespace {

// One expected row of the record table: kind, index, line, column, and the
// record's own text (the bytes between its start and end offsets).
struct ExpectedRecord {
    RecordKind kind;
    // Position in that kind's own list: one shared list for all objects, a separate one for each
    // other kind.
    std::size_t index;
    std::uint64_t line;
    std::uint64_t column;
    std::string text;
    // False for a record the load stopped inside.
    bool complete = true;
};

void expectRecords(const std::string& text, const std::vector<ExpectedRecord>& expected) {
    std::istringstream input(text);
    Scene scene;
    const LoadReport report = readScene(input, scene);
    ASSERT_EQ(report.records.size(), expected.size()) << text;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const RecordPlace& got = report.records[i];
        SCOPED_TRACE("record " + std::to_string(i) + " of:\n" + text);
        EXPECT_EQ(got.kind, expected[i].kind);
        EXPECT_EQ(got.index, expected[i].index);
        EXPECT_EQ(got.line, expected[i].line);
        EXPECT_EQ(got.column, expected[i].column);
        ASSERT_LE(got.startOffset, got.endOffset);
        // The offsets are checked to be in range first, so the substr below cannot throw.
        ASSERT_LE(got.endOffset, static_cast<std::int64_t>(text.size()));
        // The record's text is cut from the input by its offsets, so it must match byte for byte,
        // a comment's "\r\n" included.
        EXPECT_EQ(text.substr(got.startOffset, got.endOffset - got.startOffset), expected[i].text);
        EXPECT_EQ(got.complete, expected[i].complete);
    }
}

} // namespace

TEST(SceneLoaderRecordPlaces, EveryRecordKnowsItsKindIndexAndExactBytes) {
    const std::string camera = "Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2)";
    const std::string sphere = "Sphere(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1";
    const std::string light = "Light(1,2,3) (1,1,1) 0.5";
    expectRecords("# lead\r\n" + camera + "\r\n  " + sphere + " " + light + "\r\n" + camera,
                  {{RecordKind::Comment, 0, 1, 1, "# lead\r\n"},
                   {RecordKind::Camera, 0, 2, 1, camera},
                   {RecordKind::Sphere, 0, 3, 3, sphere},
                   {RecordKind::Light, 0, 3, 4 + sphere.size(), light},
                   {RecordKind::Camera, 1, 4, 1, camera}});
    // Objects of every kind share one list; stray words are no records.
    expectRecords(
        "AMbient(0.1,0.1,0.1)\nAIr 1 1 (1,1,1)\nxyz " + sphere +
            "\nBox(0,0,0) (1,0,0) "
            "(0,1,0) (0,0,1) " +
            std::string("(1,1,1) 0 1 (1,1,1) 1 1") +
            "\nPolygon 3 (0,0,0) (1,0,0) (0,1,0) (1,1,1) 0 1 (1,1,1) 1 1",
        {{RecordKind::Ambient, 0, 1, 1, "AMbient(0.1,0.1,0.1)"},
         {RecordKind::Air, 0, 2, 1, "AIr 1 1 (1,1,1)"},
         {RecordKind::Sphere, 0, 3, 5, sphere},
         {RecordKind::Box, 1, 4, 1, "Box(0,0,0) (1,0,0) (0,1,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1"},
         {RecordKind::Polygon, 2, 5, 1,
          "Polygon 3 (0,0,0) (1,0,0) (0,1,0) (1,1,1) 0 1 (1,1,1) 1 1"}});
    // The record that stops the load is there, marked, up to where reading stopped.
    expectRecords(camera + "\nCamera(1,2,x", {{RecordKind::Camera, 0, 1, 1, camera},
                                              {RecordKind::Camera, 1, 2, 1, "Camera(1,2,", false}});
    // A comment without a line end ends with the text.
    expectRecords("# only", {{RecordKind::Comment, 0, 1, 1, "# only"}});
}
