// The Scene: camera, ambient light, the air, the lights and the objects, each
// object with its material and its geometry record, chosen by ObjectKind.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "geometry/bvh.h"
#include "geometry/vector3.h"
#include "scene/camera.h"
#include "scene/shapes.h"

namespace rt {

enum class ObjectKind : std::int32_t {
    Sphere = 0,
    Box = 1,
    Polygon = 2,
    Ellipsoid = 3,
    Octahedron = 4,
};

// The medium between the objects.
struct Medium {
    double permittivity = 1.0;
    double permeability = 1.0;
    Vector3 attenuation{1.0, 1.0, 1.0}; // factor per unit of distance, per channel
    double refractiveIndex = 1.0;       // derived: sqrt(permittivity * permeability)
};

struct Light {
    Vector3 position;
    Vector3 colour;
    double radius = 0.0; // of the disc that soft shadows sample
};

using Geometry = std::variant<SphereGeometry, BoxGeometry, PolygonGeometry, EllipsoidGeometry,
                              OctahedronGeometry>;

struct SceneObject {
    ObjectKind kind = ObjectKind::Sphere;
    Geometry geometry; // owned; its alternative matches `kind`
    Vector3 colour;
    double reflectivity = 0.0;
    double shininess = 0.0;
    Vector3 attenuation;
    double permittivity = 1.0;
    double permeability = 1.0;
    double refractiveIndex = 1.0; // derived: sqrt(permittivity * permeability)
};

struct Scene {
    Camera camera = defaultCamera();
    Vector3 ambientColour;
    Medium air;
    std::vector<Light> lights;
    std::vector<SceneObject> objects;
    // Derived from `objects` by buildAccelerator; dropped when they change.
    Bvh accelerator;
};

void resetScene(Scene& scene);
void setAmbient(Scene& scene, double red, double green, double blue);
void setAir(Scene& scene, double permittivity, double permeability, double attenuationRed,
            double attenuationGreen, double attenuationBlue);
void setCamera(Scene& scene, double centreX, double centreY, double centreZ, double rightX,
               double rightY, double rightZ, double upX, double upY, double upZ, double eyeOffsetX,
               double eyeOffsetY, double eyeOffsetZ);

SceneObject makeSceneObject(ObjectKind kind, Geometry geometry, double colourRed,
                            double colourGreen, double colourBlue, double reflectivity,
                            double shininess, double attenuationRed, double attenuationGreen,
                            double attenuationBlue, double permittivity, double permeability);

void addObject(Scene& scene, SceneObject object);
void addLight(Scene& scene, Light light);

inline std::uint32_t objectCount(const Scene& scene) {
    return static_cast<std::uint32_t>(scene.objects.size());
}
inline const SceneObject& objectAt(const Scene& scene, std::uint32_t i) {
    return scene.objects[i];
}
inline std::uint32_t lightCount(const Scene& scene) {
    return static_cast<std::uint32_t>(scene.lights.size());
}
inline const Light& lightAt(const Scene& scene, std::uint32_t i) {
    return scene.lights[i];
}

} // namespace rt
