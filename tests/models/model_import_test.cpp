// The import: a model's triangles render exactly as the same triangles typed by
// hand; the written scene reads back bit for bit; the camera frames the model;
// the options (--up z, no floor, objects only, the default material) do what they say.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model_test_support.h"
#include "models/model_import.h"
#include "recorded_picture.h"
#include "render/frame_loop.h"
#include "scene/scene_loader.h"
#include "scene/scene_writer.h"
#include "scene_bits.h"
#include "test_support.h"

namespace rt {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using Picture = test::RecordedPicture;

// Renders a 48 by 36 picture with default options, a stop flag that stays false and a generator
// seeded with 7, so two scenes with equal bits give equal pixels and can be compared directly.
Picture render(const Scene& scene, RenderMode mode) {
    RenderOptions options;
    const std::atomic<bool> stop{false};
    Random random(7);
    const RenderContext context{scene, options, stop, random, 1700000000u};
    Picture picture;
    renderFrame(context, mode, 48, 36, picture);
    return picture;
}

// Reads the text as model.obj through the in-memory reader, imports it and builds the accelerator
// before returning, so the scene is ready to render; a text with nothing to render throws
// ModelError out of this call.
ImportedModel importObj(const std::string& text, const ImportOptions& options = {}) {
    ImportedModel model = importMesh(test::readObjText(text).mesh, options, "model.obj");
    buildAccelerator(model.scene);
    return model;
}

// Joins every piece the writer hands its sink into one string; the sink never refuses, so a failed
// finish is the writer's own error and fails the test with that message.
std::string text(const std::function<void(SceneWriter&)>& write) {
    std::string out;
    SceneWriter writer([&out](std::string_view piece) {
        out += piece;
        return true;
    });
    write(writer);
    EXPECT_TRUE(writer.finish()) << writer.error();
    return out;
}

// Fails the test with the report's description unless the load was clean, but returns the scene
// either way so the checks that follow still run.
Scene readSceneText(const std::string& sceneText) {
    std::istringstream input(sceneText);
    Scene scene;
    const LoadReport report = readScene(input, scene);
    EXPECT_TRUE(report.clean()) << describe(report);
    return scene;
}

// Numbers whose nearest doubles differ from any sum of their digits' values.
const char* const PYRAMID_OBJ = "v 0.3 0.1 -0.7\n"
                                "v 2.675 0.1 -0.7\n"
                                "v 2.675 0.1 1.4300000000000002\n"
                                "v 0.3 0.1 1.43\n"
                                "v 1.4875 1.9000000000000001 0.365\n"
                                "f 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\nf 4 3 2 1\n";
// The five pyramid faces as Polygon records, corners in the order of their f lines, each with the
// same material fields; the bit comparison below needs these to be exactly what the import gives a
// face with no usemtl.
const char* const PYRAMID_BY_HAND =
    "Polygon 3 (0.3,0.1,-0.7) (2.675,0.1,-0.7) (1.4875,1.9000000000000001,0.365) "
    "(0.8,0.8,0.8) 0 1 (1,1,1) 1 1\n"
    "Polygon 3 (2.675,0.1,-0.7) (2.675,0.1,1.4300000000000002) "
    "(1.4875,1.9000000000000001,0.365) (0.8,0.8,0.8) 0 1 (1,1,1) 1 1\n"
    "Polygon 3 (2.675,0.1,1.4300000000000002) (0.3,0.1,1.43) (1.4875,1.9000000000000001,0.365) "
    "(0.8,0.8,0.8) 0 1 (1,1,1) 1 1\n"
    "Polygon 3 (0.3,0.1,1.43) (0.3,0.1,-0.7) (1.4875,1.9000000000000001,0.365) "
    "(0.8,0.8,0.8) 0 1 (1,1,1) 1 1\n"
    "Polygon 4 (0.3,0.1,1.43) (2.675,0.1,1.4300000000000002) (2.675,0.1,-0.7) (0.3,0.1,-0.7) "
    "(0.8,0.8,0.8) 0 1 (1,1,1) 1 1\n";

// The quad f 4 3 2 1 is planar and convex, so it is kept whole: four triangles plus the quad make
// 5 polygons, one for each typed record.
TEST(ModelImport, AModelRendersAsTheSameTrianglesTypedByHand) {
    const ImportedModel model = importObj(PYRAMID_OBJ);
    ASSERT_EQ(model.summary.polygons, 5u);
    // The same camera, lights and floor, then the faces typed as Polygon records.
    const std::string byHand = text([&](SceneWriter& w) {
                                   w.camera(model.scene.camera);
                                   w.ambient(model.scene.ambientColour);
                                   w.air(model.scene.air);
                                   for (const Light& light : model.scene.lights) {
                                       w.light(light);
                                   }
                                   // Object 0 of an imported scene is the floor; writing it from
                                   // the model, after the camera, ambient colour, air and lights,
                                   // leaves only the polygons to come from the typed records.
                                   w.object(shapeAt(model.scene, 0), materialAt(model.scene, 0));
                               }) +
                               PYRAMID_BY_HAND;
    const Scene typed = readSceneText(byHand);
    // An empty string means the bits match; otherwise the first differing place is named before
    // any picture is compared.
    EXPECT_EQ(test::firstDifference(test::sceneBits(model.scene), test::sceneBits(typed)), "");
    for (RenderMode mode : {RenderMode::Render, RenderMode::Normals, RenderMode::Depth}) {
        const Picture imported = render(model.scene, mode);
        EXPECT_EQ(imported.pixels, render(typed, mode).pixels);
        // More than three distinct pixel values rules out a picture of only a few flat colours,
        // where equal pixels would say little about the polygons.
        EXPECT_GT(std::set<std::uint32_t>(imported.pixels.begin(), imported.pixels.end()).size(),
                  3u)
            << "the picture must show the model";
    }
}

TEST(ModelImport, TheWrittenSceneReadsBackBitForBit) {
    // Vertex 6 carries subnormal and large coordinates, and the five-corner face runs up to the
    // apex and so leaves its plane, which makes exactly one face triangulated.
    const ImportedModel model =
        importObj(std::string(PYRAMID_OBJ) + "v 1e-310 -5e-324 123456.789\nf 1 2 6\n"
                                             "f 1 2 3 4 5\n"); // a face out of its plane
    ASSERT_EQ(model.summary.triangulated, 1u);
    const std::string written =
        text([&](SceneWriter& w) { writeImportedScene(model, {}, "pyramid.obj", w); });
    // The header counts the file: five pyramid vertices plus one make 6, five pyramid faces plus
    // two make 7.
    EXPECT_THAT(written, StartsWith("# Imported from pyramid.obj: 6 vertices, 7 faces read, "));
    const Scene reread = readSceneText(written);
    EXPECT_EQ(test::firstDifference(test::sceneBits(reread), test::sceneBits(model.scene)), "");
}

// Every corner seen from the eye passes through the view window, and the floor
// lies under the model.
void expectFramed(const ImportedModel& model, const std::string& name) {
    const Scene& scene = model.scene;
    const Camera& camera = scene.camera;
    const Vector3 eye = eyePoint(camera);
    const Vector3 normal = cross(camera.right, camera.down);
    // Object 0 must be the floor box; std::get throws for any other shape, which fails the test.
    const BoxGeometry floor = std::get<BoxGeometry>(shapeAt(scene, 0));
    for (std::uint32_t i = model.firstPolygon; i < objectCount(scene); ++i) {
        const Shape shape = shapeAt(scene, i);
        for (const Vector3& v : std::get<PolygonGeometry>(shape).vertices) {
            const Vector3 d = v - eye;
            // Solving dot(eye + d t - windowCentre, normal) = 0 gives where the line from the eye
            // through the corner meets the window plane; a positive t puts the corner in front of
            // the eye.
            const double t = dot(camera.windowCentre - eye, normal) / dot(d, normal);
            ASSERT_GT(t, 0.0) << name;
            const Vector3 onWindow = eye + d * t - camera.windowCentre;
            // Dividing by the squared length of right measures the hit in lengths of right, with
            // right and down taken as reaching from the centre to the window's edges, so a value
            // within 1 lies inside; the same holds for down.
            EXPECT_LE(std::abs(dot(onWindow, camera.right) / dot(camera.right, camera.right)), 1.0)
                << name;
            EXPECT_LE(std::abs(dot(onWindow, camera.down) / dot(camera.down, camera.down)), 1.0)
                << name;
            // The floor's top is taken as corner.y plus axis2.y, and every model corner must lie
            // strictly above it.
            EXPECT_LT(floor.corner.y + floor.axis2.y, v.y) << name;
        }
    }
    for (const Light& light : scene.lights) {
        EXPECT_GT(light.position.y, floor.corner.y) << name;
    }
}

std::string gridObj(int side);

// The cases stretch the model along each axis, shrink it to a millionth of a unit a million units
// from the origin, and add the pyramid and a 130 by 130 grid.
TEST(ModelImport, TheCameraFramesModelsOfEveryShapeSizeAndPlace) {
    const struct {
        const char* name;
        std::string obj;
    } cases[] = {
        {"long along x", "v -500 0 0\nv 500 0 0\nv 500 1 0\nf 1 2 3\n"},
        {"tall", "v 0 -40 0\nv 1 40 0\nv 0 40 1\nf 1 2 3\n"},
        {"deep", "v 0 0 -40\nv 1 0 40\nv 0 1 40\nf 1 2 3\n"},
        {"tiny and far away", "v 1e6 1e6 1e6\nv 1000000.000001 1e6 1e6\n"
                              "v 1e6 1000000.000001 1000000.000001\nf 1 2 3\n"},
        {"pyramid", PYRAMID_OBJ},
        {"a grid whose faces are measured in parts", gridObj(130)},
    };
    for (const auto& c : cases) {
        expectFramed(importObj(c.obj), c.name);
    }
}

TEST(ModelImport, OptionsChangeWhatTheyNameOnly) {
    const std::string triangle = "v 1 2 3\nv 4 5 6.5\nv -1 0 2\nf 1 2 3\n";
    ImportOptions zUp;
    zUp.up = UpAxis::Z;
    const ImportedModel turned = importObj(triangle, zUp);
    // With up set to z, (x, y, z) becomes (x, z, -y): (1, 2, 3) gives (1, 3, -2) and (-1, 0, 2)
    // gives (-1, 2, -0); EXPECT_EQ on doubles cannot tell -0 from 0.
    EXPECT_THAT(
        std::get<PolygonGeometry>(shapeAt(turned.scene, turned.firstPolygon)).vertices,
        ::testing::ElementsAre(Vector3{1, 3, -2}, Vector3{4, 6.5, -5}, Vector3{-1, 2, -0.0}));

    ImportOptions bare;
    bare.floor = false;
    // The refractive index 1.5 expected below is the square root of the permittivity 2.25 times
    // the permeability 1 given here.
    bare.material = makeMaterial({0.1, 0.2, 0.3}, 0.5, 40, {0.9, 0.9, 0.9}, 2.25, 1);
    const ImportedModel noFloor = importObj(triangle, bare);
    // Without the floor the triangle is the only object, so the polygons start at 0, while both
    // lights stay.
    ASSERT_EQ(objectCount(noFloor.scene), 1u);
    EXPECT_EQ(noFloor.firstPolygon, 0u);
    EXPECT_EQ(materialAt(noFloor.scene, 0).colour, (Vector3{0.1, 0.2, 0.3}));
    EXPECT_EQ(materialAt(noFloor.scene, 0).refractiveIndex, 1.5);
    EXPECT_EQ(lightCount(noFloor.scene), 2u);

    ImportOptions objectsOnly;
    objectsOnly.objectsOnly = true;
    const ImportedModel alone = importObj(triangle, objectsOnly);
    const std::string written =
        text([&](SceneWriter& w) { writeImportedScene(alone, objectsOnly, "t.obj", w); });
    const Scene pasted = readSceneText(written);
    EXPECT_EQ(objectCount(pasted), 1u);
    EXPECT_EQ(lightCount(pasted), 0u);
    EXPECT_EQ(written.find("Camera"), std::string::npos);
    EXPECT_EQ(written.find("Box"), std::string::npos);
}

// The face before any usemtl gets the default model material; the red one gets its Kd colour, and
// Ni 2 gives permittivity 4 and refractive index 2, so the summary counts 2 materials.
TEST(ModelImport, FacesGetTheirMaterialsAndColours) {
    const test::ObjRead read =
        test::readObjText("mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl red\nf 1 2 3\n",
                          {{"m.mtl", "newmtl red\nKd 1 0 0\nNi 2\n"}});
    const ImportedModel model = importMesh(read.mesh, {}, "model.obj");
    const std::uint32_t first = model.firstPolygon;
    EXPECT_EQ(materialAt(model.scene, first).colour, defaultModelMaterial().colour);
    EXPECT_EQ(materialAt(model.scene, first + 1).colour, (Vector3{1, 0, 0}));
    EXPECT_EQ(materialAt(model.scene, first + 1).permittivity, 4.0);
    EXPECT_EQ(materialAt(model.scene, first + 1).refractiveIndex, 2.0);
    EXPECT_EQ(model.summary.materials, 2u);

    ModelWarnings warnings;
    const Mesh coloured =
        readPly("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                "0 0 0 255 0 0\n1 0 0 255 0 0\n0 1 0 255 255 0\n3 0 1 2\n",
                "c.ply", warnings);
    const ImportedModel painted = importMesh(coloured, {}, "c.ply");
    // The face takes the mean of its corners' colours scaled to 0 to 1: red (1 + 1 + 1) / 3 = 1,
    // green (0 + 0 + 1) / 3 = 1/3, blue 0.
    EXPECT_EQ(materialAt(painted.scene, painted.firstPolygon).colour, (Vector3{1, 1.0 / 3.0, 0}));
    EXPECT_THAT(describe(painted.summary), HasSubstr("(coloured per vertex)"));
}

// The first text has no faces; the second has two, one over three collinear points and one with a
// repeated corner, so both are dropped.
TEST(ModelImport, NothingToRenderIsAnError) {
    const struct {
        const char* obj;
        const char* message;
    } cases[] = {
        {"v 0 0 0\nv 1 1 1\n", "model.obj: error: no faces to render"},
        {"v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\nf 1 1 2\n",
         "model.obj: error: no faces to render (all 2 faces are degenerate)"},
    };
    for (const auto& c : cases) {
        std::string message;
        try {
            importObj(c.obj);
        } catch (const ModelError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message);
    }
    // One good triangle beside a dropped face is no error: the drop is counted in the summary and
    // reported once as a warning.
    const ImportedModel some = importObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 1 2\n");
    EXPECT_EQ(describe(some.summary),
              "2 faces read, 1 polygons written, 0 faces triangulated, 1 dropped, 1 material");
    EXPECT_THAT(some.warnings, ::testing::ElementsAre("model.obj: warning: 1 degenerate faces "
                                                      "(repeated or collinear corners) dropped"));
}

// A grid of `side` x `side` quads: flat ones stay quads, bent ones are cut, some
// are degenerate; the material changes every few rows. At 130, large enough for
// every part of the import to be shared by the threads.
std::string gridObj(int side) {
    // Vertex (i, j) lies at x = 0.3 i and z = -0.1 j, lifted to y = 0.25 where i % 3 == 1 and j is
    // odd; at side 130 that is 131 * 131 = 17161 vertices.
    std::string obj = "mtllib m.mtl\n";
    for (int i = 0; i <= side; ++i) {
        for (int j = 0; j <= side; ++j) {
            const double bend = (i % 3 == 1 && j % 2 == 1) ? 0.25 : 0.0;
            obj += "v " + std::to_string(i * 0.3) + " " + std::to_string(bend) + " " +
                   std::to_string(j * -0.1) + "\n";
        }
    }
    for (int i = 0; i < side; ++i) {
        if (i % 7 == 0) {
            obj += i % 14 == 0 ? "usemtl glass\n" : "usemtl red\n";
        }
        for (int j = 0; j < side; ++j) {
            // a is the 1-based index of vertex (i, j) and b the same column in the next row: for i
            // = 0, j = 0, a = 1 and b = 132.
            const int a = i * (side + 1) + j + 1;
            const int b = a + side + 1;
            // When (i + j) % 11 == 0 the face repeats a and is dropped as degenerate (i = 0, j = 0
            // writes f 1 1 132); the rest are quads, cut when a lifted corner takes them out of
            // their plane.
            obj += (i + j) % 11 == 0
                       ? "f " + std::to_string(a) + " " + std::to_string(a) + " " +
                             std::to_string(b) + "\n"
                       : "f " + std::to_string(a) + " " + std::to_string(b) + " " +
                             std::to_string(b + 1) + " " + std::to_string(a + 1) + "\n";
        }
    }
    return obj;
}

struct Written {
    std::string text;
    bool finished = false;
    std::string error;
};

// The text through `write`, into a sink that refuses pieces after `room` bytes.
Written writtenText(const std::function<void(SceneWriter&)>& write,
                    std::size_t room = std::string::npos) {
    Written w;
    SceneWriter writer([&](std::string_view piece) {
        // A piece that would pass room bytes is refused whole, so text holds only complete
        // accepted pieces; with room npos nothing is refused.
        if (w.text.size() + piece.size() > room) {
            return false;
        }
        w.text += piece;
        return true;
    });
    write(writer);
    w.finished = writer.finish();
    w.error = writer.error();
    return w;
}

// The command-line import writes straight from the mesh, in parts on several
// threads: the very text of the Scene written record by record, whatever the
// faces, materials, colours, options and threads.
TEST(ModelImport, TheTextWrittenFromTheMeshIsTheTextOfTheScene) {
    const std::map<std::string, std::string> libraries = {
        {"m.mtl", "newmtl red\nKd 0.9 0.1 0.1\nKs 0.2 0.2 0.2\nNs 20\n"
                  "newmtl glass\nKd 1 1 1\nNi 1.5\nTf 0.9 0.95 0.9\n"}};
    ModelWarnings warnings;
    const Mesh coloured = readPly(
        "ply\nformat ascii 1.0\nelement vertex 5\nproperty double x\nproperty double y\n"
        "property double z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
        "element face 4\nproperty list uchar int vertex_indices\nend_header\n"
        "0 0 0 255 0 0\n1 0 0 255 0 7\n1 1 0 0 255 0\n0 1 0 255 255 0\n0.5 0.5 -1e-300 1 2 3\n"
        "3 0 1 2\n3 0 2 3\n4 0 1 4 2\n4 0 1 2 3\n",
        "c.ply", warnings);
    ImportOptions zUp;
    zUp.up = UpAxis::Z;
    ImportOptions bare;
    bare.floor = false;
    bare.material = makeMaterial({0.1, -0.0, 1e-310}, 0.5, 40, {0.9, 0.9, 0.9}, 2.25, 1);
    ImportOptions objectsOnly;
    objectsOnly.objectsOnly = true;
    ImportOptions unwritable;
    // An infinite shininess is a value the scene text cannot carry, so both writers must end the
    // same way and report the same error.
    unwritable.material.shininess = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Mesh mesh;
        ImportOptions options;
        std::size_t room;
    } cases[] = {
        {"pyramid", test::readObjText(PYRAMID_OBJ).mesh, {}, std::string::npos},
        {"grid", test::readObjText(gridObj(130), libraries).mesh, {}, std::string::npos},
        {"grid, z up", test::readObjText(gridObj(130), libraries).mesh, zUp, std::string::npos},
        {"grid, objects only", test::readObjText(gridObj(130), libraries).mesh, objectsOnly,
         std::string::npos},
        {"grid, a sink that fills up", test::readObjText(gridObj(130), libraries).mesh, {}, 300000},
        {"coloured", coloured, bare, std::string::npos},
        {"a number no scene can hold", test::readObjText(PYRAMID_OBJ).mesh, unwritable,
         std::string::npos},
    };
    for (const auto& c : cases) {
        const ImportedModel imported = importMesh(c.mesh, c.options, "m.obj");
        const Written expected = writtenText(
            [&](SceneWriter& w) { writeImportedScene(imported, c.options, "m.obj", w); }, c.room);
        // prepareMesh is the streaming path; its summary and warnings must match the import's
        // before any text is compared.
        const PreparedModel prepared = prepareMesh(c.mesh, c.options, "m.obj");
        EXPECT_EQ(describe(prepared.summary), describe(imported.summary)) << c.name;
        EXPECT_EQ(prepared.warnings, imported.warnings) << c.name;
        for (const unsigned threads : {1u, 2u, 3u}) {
            const Written streamed = writtenText(
                [&](SceneWriter& w) {
                    writePreparedModel(prepared, c.options, "m.obj", w, threads);
                },
                c.room);
            EXPECT_EQ(streamed.finished, expected.finished) << c.name;
            // With unlimited room the streamed text must equal the reference byte for byte; a
            // plain true or false check keeps a failure from printing both long texts.
            if (c.room == std::string::npos) {
                EXPECT_TRUE(streamed.text == expected.text)
                    << c.name << ", " << threads << " threads";
            } else { // the pieces differ: what was taken is the start of the scene
                // When the sink fills, the two writers may hand over pieces of other sizes and so
                // stop at other bytes; the streamed text need only be a start of the text written
                // without a limit.
                const Written whole = writtenText(
                    [&](SceneWriter& w) { writeImportedScene(imported, c.options, "m.obj", w); });
                EXPECT_TRUE(whole.text.starts_with(streamed.text)) << c.name;
            }
            EXPECT_EQ(streamed.error, expected.error) << c.name;
        }
    }
}

} // namespace
} // namespace rt
