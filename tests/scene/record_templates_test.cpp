// Tests of the Insert menu's templates: each reads back, through the loader, as
// exactly the record it was made from, with no filler hint, and shows in the view.
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/object_picking.h"
#include "scene/record_fields.h"
#include "scene/record_templates.h"
#include "tests/scene_bits.h"

using namespace rt;

namespace {

// Checks every Insert template, made by recordTemplate for a camera. Each must be one line that
// readScene loads cleanly as a single record of its kind, holding bit for bit the numbers
// templateValues says it means, and must draw no filler hint from readSceneText.
// numbersInFileOrder rebuilds the file's list of numbers from the loaded scene, and bitsOf
// compares the lists by bit pattern. Three cameras, from the default to one with awkward values,
// drive every template. Object templates must also show under the centre pixel of a picture and
// not under a pixel at its corner.
void append(std::vector<double>& out, Vector3 v) {
    out.insert(out.end(), {v.x, v.y, v.z});
}

void appendMaterial(std::vector<double>& out, const Material& m) {
    // Material numbers in file order: colour, reflectivity, shininess, attenuation, permittivity,
    // permeability.
    append(out, m.colour);
    out.insert(out.end(), {m.reflectivity, m.shininess});
    append(out, m.attenuation);
    out.insert(out.end(), {m.permittivity, m.permeability});
}

// The numbers of the one record a scene was read from, in the order the file
// format lists them (a polygon's count and vertices left to the caller).
std::vector<double> numbersInFileOrder(RecordKind kind, const Scene& scene) {
    std::vector<double> out;
    switch (kind) {
    case RecordKind::Camera:
        append(out, scene.camera.windowCentre);
        append(out, scene.camera.right);
        // The scene keeps the negated up as down, so negating again gives back the up vector the
        // file holds.
        append(out, -scene.camera.down);
        append(out, scene.camera.eyeOffset);
        return out;
    case RecordKind::Ambient:
        append(out, scene.ambientColour);
        return out;
    case RecordKind::Air:
        out.insert(out.end(), {scene.air.permittivity, scene.air.permeability});
        append(out, scene.air.attenuation);
        return out;
    case RecordKind::Light:
        // A template makes one light, so it is the first; at throws std::out_of_range if there is
        // none.
        append(out, scene.lights.at(0).position);
        append(out, scene.lights.at(0).colour);
        out.push_back(scene.lights.at(0).radius);
        return out;
    default:
        break;
    }
    // Objects are told apart by variant type; a polygon matches no branch, so only its material is
    // appended.
    const Shape shape = shapeAt(scene, 0);
    if (const auto* sphere = std::get_if<SphereGeometry>(&shape)) {
        append(out, sphere->centre);
        out.push_back(sphere->radius);
    } else if (const auto* box = std::get_if<BoxGeometry>(&shape)) {
        for (Vector3 v : {box->corner, box->axis1, box->axis2, box->axis3}) {
            append(out, v);
        }
    } else if (const auto* ellipsoid = std::get_if<EllipsoidGeometry>(&shape)) {
        for (Vector3 v :
             {ellipsoid->centre, ellipsoid->axis1, ellipsoid->axis2, ellipsoid->axis3}) {
            append(out, v);
        }
    } else if (const auto* octahedron = std::get_if<OctahedronGeometry>(&shape)) {
        for (Vector3 v :
             {octahedron->centre, octahedron->axis1, octahedron->axis2, octahedron->axis3}) {
            append(out, v);
        }
    }
    appendMaterial(out, materialAt(scene, 0));
    return out;
}

// The template's numbers without a polygon's count and vertex fields.
std::vector<double> meantNumbers(const RecordValues& values) {
    if (values.kind != RecordKind::Polygon) {
        return values.numbers;
    }
    // For a polygon the first four numbers are dropped, leaving only the material that
    // numbersInFileOrder yields; its vertices are compared separately.
    return {values.numbers.begin() + 4, values.numbers.end()};
}

std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
    std::vector<std::uint64_t> bits;
    for (double v : values) {
        // Bit patterns tell -0 from 0, which EXPECT_EQ on doubles calls equal, and differ at any
        // change in the last bit.
        bits.push_back(std::bit_cast<std::uint64_t>(v));
    }
    return bits;
}

struct CameraCase {
    const char* name;
    Camera camera;
};

// 0.1 + 0.2, sqrt(2) and 0.1 / 3 have no short decimal form, so reading them back bit for bit
// needs the template to write every significant digit.
const CameraCase CAMERAS[] = {
    {"default", defaultCamera()},
    {"showcase", makeCamera({0, 1.4, 3}, {1, 0, 0}, {0, 0.75, 0}, {0, 0.3, 2.2})},
    {"turned and tilted", makeCamera({0.1 + 0.2, -7.3, 1e-3}, {0.3, 0.1, std::sqrt(2.0)},
                                     {-0.2, 0.9, 0.1 / 3}, {-1.7, 0.4, 0.6})},
};

// Every kind but Comment.
constexpr RecordKind KINDS[] = {RecordKind::Sphere,     RecordKind::Box,     RecordKind::Ellipsoid,
                                RecordKind::Octahedron, RecordKind::Polygon, RecordKind::Light,
                                RecordKind::Camera,     RecordKind::Ambient, RecordKind::Air};

class RecordTemplate : public testing::TestWithParam<RecordKind> {};

TEST_P(RecordTemplate, ReadsBackAsExactlyTheRecordItShows) {
    const RecordKind kind = GetParam();
    for (const CameraCase& c : CAMERAS) {
        SCOPED_TRACE(c.name);
        const std::string text = recordTemplate(kind, c.camera);
        SCOPED_TRACE(text);
        // The only newline is the last character, so a template is exactly one line.
        ASSERT_EQ(text.find('\n'), text.size() - 1);
        Scene scene;
        std::istringstream input(text);
        const LoadReport report = readScene(input, scene);
        ASSERT_TRUE(report.clean()) << describe(report);
        ASSERT_EQ(report.records.size(), 1u);
        EXPECT_EQ(report.records[0].kind, kind);
        // The record ends at the offset of the closing newline, so it spans all the text before
        // it.
        EXPECT_EQ(report.records[0].endOffset, static_cast<std::int64_t>(text.size()) - 1);

        const RecordValues meant = templateValues(kind, c.camera);
        EXPECT_EQ(bitsOf(numbersInFileOrder(kind, scene)), bitsOf(meantNumbers(meant)));
        if (kind == RecordKind::Polygon) {
            const auto polygon = std::get<PolygonGeometry>(shapeAt(scene, 0));
            std::vector<double> read;
            std::vector<double> vertices;
            for (std::size_t i = 0; i < polygon.vertices.size(); ++i) {
                append(read, polygon.vertices[i]);
            }
            for (Vector3 v : meant.vertices) {
                append(vertices, v);
            }
            EXPECT_EQ(meant.vertices.size(), 3u);
            EXPECT_EQ(bitsOf(read), bitsOf(vertices));
        }
        // The whole loaded scene must equal a default scene with only the camera replaced, so a
        // camera template sets nothing else.
        if (kind == RecordKind::Camera) {
            Scene expected;
            expected.camera = c.camera;
            EXPECT_EQ(test::sceneBits(scene), test::sceneBits(expected));
        }

        Scene again;
        // A template spells its record in full, so readSceneText must raise no filler hint.
        EXPECT_TRUE(readSceneText(text, again).hints.empty());
    }
}

// An inserted object shows in the middle of the picture the camera makes.
std::string kindName(const testing::TestParamInfo<RecordKind>& info) {
    // recordKindName gives "Double Pyramid" with a blank, which a test name cannot hold.
    std::string name = recordKindName(info.param);
    std::erase(name, ' ');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, RecordTemplate, testing::ValuesIn(KINDS), kindName);

class ObjectTemplate : public testing::TestWithParam<RecordKind> {};

TEST_P(ObjectTemplate, ShowsInTheMiddleOfTheView) {
    const RecordKind kind = GetParam();
    for (const CameraCase& c : CAMERAS) {
        Scene scene;
        std::istringstream input(recordTemplate(kind, c.camera));
        // The report is not checked here; the read-back test asserts that each template loads
        // cleanly.
        readScene(input, scene);
        // Pixel (50, 50) of a 100 by 100 picture gives u = v = 0, the ray through the window
        // centre.
        EXPECT_EQ(objectUnderCursor(scene, c.camera, 100, 100, 50, 50),
                  std::optional<std::size_t>(0))
            << c.name;
        // Small enough that the view's corners see past it.
        EXPECT_EQ(objectUnderCursor(scene, c.camera, 100, 100, 1, 1), std::nullopt) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryObject, ObjectTemplate,
                         testing::Values(RecordKind::Sphere, RecordKind::Box, RecordKind::Ellipsoid,
                                         RecordKind::Octahedron, RecordKind::Polygon),
                         kindName);

TEST(RecordKindName, NamesEveryKindAsTheMenuShowsIt) {
    // The octahedron kind is shown as "Double Pyramid"; Comment has a name though it has no
    // template.
    const std::pair<RecordKind, std::string> names[] = {{RecordKind::Sphere, "Sphere"},
                                                        {RecordKind::Box, "Box"},
                                                        {RecordKind::Ellipsoid, "Ellipsoid"},
                                                        {RecordKind::Octahedron, "Double Pyramid"},
                                                        {RecordKind::Polygon, "Polygon"},
                                                        {RecordKind::Light, "Light"},
                                                        {RecordKind::Camera, "Camera"},
                                                        {RecordKind::Ambient, "Ambient"},
                                                        {RecordKind::Air, "Air"},
                                                        {RecordKind::Comment, "Comment"}};
    for (const auto& [kind, name] : names) {
        EXPECT_EQ(recordKindName(kind), name);
    }
}

} // namespace
