// Tests of the scene model: its defaults, the derived refractive indices, the
// octahedron's face data and what a reset puts back.
#include <cmath>

#include <gtest/gtest.h>

#include "scene/scene_search.h"
#include "test_support.h"

using namespace rt;
using rt::test::makeObject;

namespace {

// Checks every field that a freshly constructed Scene holds: no objects or lights, black ambient
// light, air with permittivity and permeability 1 and so refractive index 1, and the camera of
// defaultCamera() with aspect ratio 1. Two tests share it, so a new scene and a reset scene are
// held to the same list.
void expectDefaults(const Scene& scene) {
    EXPECT_EQ(objectCount(scene), 0u);
    EXPECT_EQ(lightCount(scene), 0u);
    EXPECT_EQ(scene.ambientColour, (Vector3{0, 0, 0}));
    EXPECT_EQ(scene.air.permittivity, 1.0);
    EXPECT_EQ(scene.air.permeability, 1.0);
    EXPECT_EQ(scene.air.attenuation, (Vector3{1, 1, 1}));
    EXPECT_EQ(scene.air.refractiveIndex, 1.0);
    const Camera expected = defaultCamera();
    EXPECT_EQ(scene.camera.windowCentre, expected.windowCentre);
    EXPECT_EQ(scene.camera.right, expected.right);
    EXPECT_EQ(scene.camera.down, expected.down);
    EXPECT_EQ(scene.camera.eyeOffset, expected.eyeOffset);
    EXPECT_EQ(scene.camera.aspectRatio, 1.0);
}

} // namespace

TEST(Scene, StartsEmptyWithDefaults) {
    const Scene scene;
    expectDefaults(scene);
}

// Every setter and both add functions are used before the reset, so any field that resetScene
// leaves alone makes expectDefaults fail.
TEST(Scene, ResetPutsEverythingBack) {
    Scene scene;
    addObject(scene, makeObject(makePolygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})));
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1)));
    addLight(scene, {{1, 2, 3}, {1, 1, 1}, 0.5});
    setAmbient(scene, {0.1, 0.2, 0.3});
    // The arguments are permittivity, permeability and attenuation, the order that
    // SettersStoreValuesInOrder pins down.
    setAir(scene, 4, 1, {0.5, 0.5, 0.5});
    setCamera(scene, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    resetScene(scene);
    expectDefaults(scene);
}

// Objects and lights are both kept in the order they were added: index 0 is the first one added.
TEST(Scene, AppendsInOrder) {
    Scene scene;
    addObject(scene, makeObject(makeSphere({0, 0, 0}, 1)));
    addObject(scene, makeObject(makeBox({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1})));
    addLight(scene, {{1, 0, 0}, {1, 1, 1}, 0});
    addLight(scene, {{2, 0, 0}, {1, 1, 1}, 0});
    ASSERT_EQ(objectCount(scene), 2u);
    EXPECT_EQ(kindOf(shapeAt(scene, 0)), ObjectKind::Sphere);
    EXPECT_EQ(kindOf(shapeAt(scene, 1)), ObjectKind::Box);
    ASSERT_EQ(lightCount(scene), 2u);
    // Only the second light has x = 2, so this tells the two lights apart.
    EXPECT_EQ(lightAt(scene, 1).position, (Vector3{2, 0, 0}));
}

TEST(Scene, SettersStoreValuesInOrder) {
    Scene scene;
    setAmbient(scene, {0.1, 0.2, 0.3});
    EXPECT_EQ(scene.ambientColour, (Vector3{0.1, 0.2, 0.3}));
    setAir(scene, 4, 1, {0.25, 0.5, 0.75});
    EXPECT_EQ(scene.air.permittivity, 4.0);
    EXPECT_EQ(scene.air.permeability, 1.0);
    EXPECT_EQ(scene.air.attenuation, (Vector3{0.25, 0.5, 0.75}));
    // Derived when setAir is called: sqrt(4 * 1) = 2.
    EXPECT_EQ(scene.air.refractiveIndex, 2.0);
}

// One row of the table: the two inputs and the index expected from them, NaN where the product is
// negative.
struct IndexCase {
    double permittivity;
    double permeability;
    double refractiveIndex;
};

// Lets googletest print a failing case as "sqrt(4 * 1)" and not as raw bytes.
void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << "sqrt(" << c.permittivity << " * " << c.permeability << ")";
}

class RefractiveIndex : public testing::TestWithParam<IndexCase> {};

// The same inputs go to a material, through the last two arguments of makeMaterial, and to the
// air, so both places must work out the index in the same way.
TEST_P(RefractiveIndex, IsRootOfProductForObjectsAndAir) {
    const IndexCase& c = GetParam();
    const Material object =
        makeMaterial({0.1, 0.2, 0.3}, 0.4, 5, {0.6, 0.7, 0.8}, c.permittivity, c.permeability);
    Scene scene;
    setAir(scene, c.permittivity, c.permeability, {1, 1, 1});
    // NaN never compares equal to NaN, so EXPECT_EQ would fail even on a right result; these rows
    // are checked with isnan.
    if (std::isnan(c.refractiveIndex)) {
        EXPECT_TRUE(std::isnan(object.refractiveIndex));
        EXPECT_TRUE(std::isnan(scene.air.refractiveIndex));
    } else {
        EXPECT_EQ(object.refractiveIndex, c.refractiveIndex);
        EXPECT_EQ(scene.air.refractiveIndex, c.refractiveIndex);
    }
}

INSTANTIATE_TEST_SUITE_P(Scene, RefractiveIndex,
                         testing::Values(IndexCase{1, 1, 1}, IndexCase{2.25, 1, 1.5},
                                         IndexCase{4, 1, 2}, IndexCase{1, 4, 2}, IndexCase{2, 2, 2},
                                         IndexCase{10000, 1, 100},
                                         // A negative product is not rejected.
                                         IndexCase{-1, 1, NAN}, IndexCase{2, -0.5, NAN}));

// Pins the argument order of makeMaterial: colour, reflectivity, shininess, attenuation,
// permittivity, permeability. Each value is distinct, so a swap of any two fields shows.
TEST(Scene, MakeSceneObjectKeepsFieldOrder) {
    const SceneObject o = makeSceneObject(
        makeSphere({1, 2, 3}, 4), makeMaterial({0.1, 0.2, 0.3}, 0.4, 5, {0.6, 0.7, 0.8}, 2.25, 1));
    EXPECT_EQ(kindOf(o.geometry), ObjectKind::Sphere);
    EXPECT_EQ(std::get<SphereGeometry>(o.geometry).centre, (Vector3{1, 2, 3}));
    EXPECT_EQ(std::get<SphereGeometry>(o.geometry).radius, 4.0);
    EXPECT_EQ(o.material.colour, (Vector3{0.1, 0.2, 0.3}));
    EXPECT_EQ(o.material.reflectivity, 0.4);
    EXPECT_EQ(o.material.shininess, 5.0);
    EXPECT_EQ(o.material.attenuation, (Vector3{0.6, 0.7, 0.8}));
    EXPECT_EQ(o.material.permittivity, 2.25);
    EXPECT_EQ(o.material.permeability, 1.0);
}

// The constructors store the corner or centre and the three axes exactly as passed, without
// normalising or reordering them.
TEST(Shapes, BoxAndEllipsoidKeepTheirVectorsAsGiven) {
    const BoxGeometry box = makeBox({1, 2, 3}, {4, 0, 0}, {0, 5, 0}, {0, 0, 6});
    EXPECT_EQ(box.corner, (Vector3{1, 2, 3}));
    EXPECT_EQ(box.axis1, (Vector3{4, 0, 0}));
    EXPECT_EQ(box.axis2, (Vector3{0, 5, 0}));
    EXPECT_EQ(box.axis3, (Vector3{0, 0, 6}));
    const EllipsoidGeometry ellipsoid = makeEllipsoid({1, 2, 3}, {4, 0, 0}, {0, 5, 0}, {0, 0, 6});
    EXPECT_EQ(ellipsoid.centre, (Vector3{1, 2, 3}));
    EXPECT_EQ(ellipsoid.axis3, (Vector3{0, 0, 6}));
}

TEST(Shapes, PolygonKeepsVerticesAndCount) {
    const PolygonGeometry polygon = makePolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_EQ(polygon.vertexCount, 4u);
    ASSERT_EQ(polygon.vertices.size(), 4u);
    EXPECT_EQ(polygon.vertices[2], (Vector3{1, 1, 0}));
}

// A polygon with no vertices is still stored and counted. A ray from z = -1 along +z through the
// origin reports no hit, and the stop flag stays false so the search is not cut short.
TEST(Shapes, EmptyPolygonIsStillAnObjectThatIsNeverHit) {
    Scene scene;
    addObject(scene, makeObject(makePolygon({})));
    EXPECT_EQ(objectCount(scene), 1u);
    EXPECT_EQ(std::get<PolygonGeometry>(shapeAt(scene, 0)).vertexCount, 0u);
    const std::atomic<bool> stop{false};
    Ray ray = makeRay({0, 0, -1}, {0, 0, 1});
    EXPECT_FALSE(findNearestHit(scene, stop, ray));
}

// The unit octahedron with its apexes on the y axis: each face normal is the
// listed vector divided by sqrt 2; faces 4 to 7 come out of the cross products
// pointing inwards and are turned.
// Each kind lives in its own array and polygons share one vertex pool, so shapes
// of mixed kinds and vertex counts must come back in order, exactly as added.
TEST(Scene, GivesBackEveryShapeAsAddedWhateverItsKindAndVertexCount) {
    // Mixes every kind with polygons of 3, 0, 1 and 5 vertices placed between the other shapes.
    // The one-vertex polygon starts with -0.0, so a copy that loses the sign of zero is caught.
    const std::vector<Shape> shapes = {
        makePolygon({{1, 2, 3}, {4, 5, 6}, {7, 8, 9.5}}),
        makeSphere({1, 2, 3}, 4),
        makePolygon({}),
        makeOctahedron({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}),
        makePolygon({{-0.0, 1, 2}}),
        makeBox({1, 2, 3}, {4, 0, 0}, {0, 5, 0}, {0, 0, 6}),
        makeEllipsoid({0, 0, 10}, {2, 0, 0}, {0, 1, 0}, {0, 0, 4}),
        makePolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5, 2, 0}, {0, 1, 0}}),
    };
    Scene scene;
    for (const Shape& shape : shapes) {
        addObject(scene, makeObject(shape));
    }
    ASSERT_EQ(objectCount(scene), shapes.size());
    for (std::uint32_t i = 0; i < objectCount(scene); ++i) {
        const Shape back = shapeAt(scene, i);
        // Compares the variant's alternative index, so a shape that came back as another kind
        // stops the loop at once; the streamed i names the slot.
        ASSERT_EQ(back.index(), shapes[i].index()) << i;
        if (const auto* polygon = std::get_if<PolygonGeometry>(&back)) {
            const auto& added = std::get<PolygonGeometry>(shapes[i]);
            EXPECT_EQ(polygon->vertexCount, added.vertexCount) << i;
            EXPECT_EQ(polygon->vertices, added.vertices) << i;
            // -0.0 == 0.0 is true, so EXPECT_EQ on the vertices cannot see a lost sign; signbit
            // can. Empty polygons stand in 1.0 on both sides, so they always pass this check.
            EXPECT_TRUE(std::signbit(polygon->vertices.empty() ? 1.0 : polygon->vertices[0].x) ==
                        std::signbit(added.vertices.empty() ? 1.0 : added.vertices[0].x));
        }
    }
    EXPECT_EQ(std::get<SphereGeometry>(shapeAt(scene, 1)).radius, 4.0);
    // Plane 5 of the box passes through corner + axis3 = (1, 2, 3) + (0, 0, 6) = (1, 2, 9), so
    // derived data comes back with the shape.
    EXPECT_EQ(std::get<BoxGeometry>(shapeAt(scene, 5)).planes[5].point, (Vector3{1, 2, 9}));
}

// Objects in a row with the same material share one copy; a material that differs
// only in the sign of a zero is a different material.
TEST(Scene, MaterialsAreSharedOnlyWhenEqualBitForBit) {
    // -0.0 == 0.0 compares equal, so this copy differs from plain only when the bits are compared.
    const Material plain = makeMaterial({0.5, 0.5, 0.5}, 0, 1, {1, 1, 1}, 1, 1);
    Material negativeZero = plain;
    negativeZero.reflectivity = -0.0;
    Scene scene;
    // The order plain, plain, -0, plain gives four objects. Only the first two are neighbours with
    // identical bits; the last plain follows the -0 one.
    for (const Material& m : {plain, plain, negativeZero, plain}) {
        addObject(scene, makeSceneObject(makeSphere({0, 0, 0}, 1), m));
    }
    // scene.materials holds one entry per object, yet materialAt returns the same address for
    // objects 0 and 1.
    ASSERT_EQ(scene.materials.size(), 4u);
    EXPECT_EQ(&materialAt(scene, 0), &materialAt(scene, 1));
    EXPECT_NE(&materialAt(scene, 1), &materialAt(scene, 2));
    // Object 2 keeps its -0.0 and object 3 its +0.0, so neither was handed the other's copy.
    EXPECT_TRUE(std::signbit(materialAt(scene, 2).reflectivity));
    EXPECT_FALSE(std::signbit(materialAt(scene, 3).reflectivity));
}

// Axis a1 lies along y, so the apexes are (0, ±1, 0). Faces k and k + 4 share a point on the
// middle square. Face 0: cross(a1 - a2, a3) = cross((-1, 1, 0), (0, 0, 1)) = (1, 1, 0), already
// outward. Face 4: cross(-a1 - a2, a3) = (-1, 1, 0), the opposite of the expected (1, -1, 0), so
// it was turned.
TEST(Octahedron, FaceDataOfTheUnitOctahedron) {
    const Vector3 c{0, 0, 0}, a1{0, 1, 0}, a2{1, 0, 0}, a3{0, 0, 1};
    const OctahedronGeometry o = makeOctahedron(c, a1, a2, a3);
    const Vector3 points[8] = {c + a2, c + a3, c - a2, c - a3, c + a2, c + a3, c - a2, c - a3};
    const Vector3 normals[8] = {{1, 1, 0},  {0, 1, 1},  {-1, -1, 0}, {0, -1, -1},
                                {1, -1, 0}, {0, -1, 1}, {-1, 1, 0},  {0, 1, -1}};
    const Vector3 rawNormals[8] = {cross(a1 - a2, a3),   cross(a1 - a3, -a2), cross(a1 - a2, -a3),
                                   cross(a1 - a3, a2),   cross(-a1 - a2, a3), cross(-a1 - a3, -a2),
                                   cross(-a1 - a2, -a3), cross(-a1 - a3, a2)};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(o.facePoints[k], points[k]) << "face " << k;
        EXPECT_EQ(o.faceNormals[k], normals[k] / std::sqrt(2.0)) << "face " << k;
        // A stored normal opposite to its raw cross product means it was turned. The test requires
        // this for faces 4 to 7 exactly.
        const bool flipped = dot(rawNormals[k], o.faceNormals[k]) < 0.0;
        EXPECT_EQ(flipped, k >= 4) << "face " << k;
    }
    EXPECT_EQ(o.centre, c);
    EXPECT_EQ(o.axis1, a1);
}

// For any octahedron with independent axes, every face plane holds its point, its
// apex and the middle edge through its point, and its normal is unit and outward.
TEST(Octahedron, FacesHoldTheirApexAndPointOutward) {
    struct Axes {
        Vector3 centre, a1, a2, a3;
    };
    // Covers an axis-aligned case, skewed non-orthogonal axes, a left-handed triple and a case off
    // the origin. The checks do not depend on the handedness of the axes.
    const Axes cases[] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{1, -2, 3}, {0.3, 2, 0.1}, {1.5, 0, 0.4}, {-0.2, 0.3, 1.2}},
        {{0, 0, 5}, {0, 0, -3}, {1, 0, 0}, {0, 2, 0}}, // a left-handed triple
        {{-4, 1, 0}, {1, 1, 1}, {1, -1, 0}, {0.5, 0.5, -1}},
    };
    for (const Axes& axes : cases) {
        const OctahedronGeometry o = makeOctahedron(axes.centre, axes.a1, axes.a2, axes.a3);
        for (int k = 0; k < 8; ++k) {
            const Vector3 p = o.facePoints[k];
            const Vector3 n = o.faceNormals[k];
            // Faces 0, 1, 6 and 7 contain the upper apex, centre + a1, and faces 2 to 5 the lower
            // one. In the unit case, face 2 has normal (-1, -1, 0) through (-1, 0, 0); the apex
            // (0, -1, 0) gives (-1, -1, 0) . (1, -1, 0) = 0.
            const Vector3 apex = (k == 0 || k == 1 || k == 6 || k == 7) ? axes.centre + axes.a1
                                                                        : axes.centre - axes.a1;
            // Even faces have their point at ±a2, and the middle edge through that point runs
            // along a3; odd faces are the other way round.
            const Vector3 edge = (k % 2 == 0) ? axes.a3 : axes.a2;
            EXPECT_NEAR(length(n), 1.0, 1e-15) << "face " << k;
            EXPECT_NEAR(dot(n, apex - p), 0.0, 1e-12) << "face " << k;
            EXPECT_NEAR(dot(n, edge), 0.0, 1e-12) << "face " << k;
            // Outward means the normal has a positive component along the line from the centre to
            // the face's point.
            EXPECT_GT(dot(n, p - axes.centre), 0.0) << "face " << k << " points inwards";
        }
    }
}

TEST(Octahedron, ZeroCrossProductGivesNaNNormal) {
    // axis1 equal to axis2 makes the first operand of face 0 the zero vector.
    const OctahedronGeometry o = makeOctahedron({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1});
    // With a1 = a2, normalising the zero cross product leaves NaN in every component, and the test
    // expects that to pass through unchanged.
    EXPECT_TRUE(std::isnan(o.faceNormals[0].x) && std::isnan(o.faceNormals[0].y) &&
                std::isnan(o.faceNormals[0].z));
    // Face 4 uses -a1 - a2 = (-2, 0, 0), which is not zero, so its normal is still a number.
    EXPECT_FALSE(std::isnan(o.faceNormals[4].x));
}
