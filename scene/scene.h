// The Scene: camera, ambient light, the air, the lights and the objects, whose
// shapes (kept per kind) and materials are read by the same object index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/bvh.h"
#include "geometry/shape_store.h"
#include "geometry/shapes.h"
#include "geometry/vector3.h"
#include "scene/camera.h"
#include "scene/material.h"

namespace rt {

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

// The objects' materials in list order. Each distinct material is kept once while
// objects in a row share it, as the many polygons of a mesh do.
class MaterialStore {
public:
    void add(const Material& material);
    void clear();
    std::size_t size() const { return materialOf_.size(); }
    const Material& operator[](std::size_t i) const { return distinct_[materialOf_[i]]; }
    // Starts fetching where object i's material is kept, for a read that comes later.
    void fetch(std::size_t i) const { __builtin_prefetch(&materialOf_[i]); }

private:
    std::vector<Material> distinct_;
    std::vector<std::uint32_t> materialOf_;
};

// One object as it is added: its shape and its material.
struct SceneObject {
    Shape geometry;
    Material material;
};

struct Scene {
    Camera camera = defaultCamera();
    Vector3 ambientColour;
    Medium air;
    std::vector<Light> lights;
    // Object i is shapes[i] made of materials[i]; the search reads only the shapes.
    ShapeStore shapes;
    MaterialStore materials;
    // Derived from `shapes` by buildAccelerator; dropped when they change.
    Bvh accelerator;
};

void resetScene(Scene& scene);
void setAmbient(Scene& scene, Vector3 colour);
void setAir(Scene& scene, double permittivity, double permeability, Vector3 attenuation);
void setCamera(Scene& scene, Vector3 windowCentre, Vector3 right, Vector3 up, Vector3 eyeOffset);

inline SceneObject makeSceneObject(Shape geometry, const Material& material) {
    return {std::move(geometry), material};
}

void addObject(Scene& scene, SceneObject object);
void addLight(Scene& scene, Light light);

// Builds scene.accelerator for the scene's current objects. Call it after the last
// object has been added; adding an object or resetting the scene drops it, and the
// search then scans the shapes instead.
void buildAccelerator(Scene& scene);

inline std::uint32_t objectCount(const Scene& scene) {
    return static_cast<std::uint32_t>(scene.shapes.size());
}
// A copy of object i's shape, as it was added.
inline Shape shapeAt(const Scene& scene, std::uint32_t i) {
    return scene.shapes[i];
}
inline const Material& materialAt(const Scene& scene, std::uint32_t i) {
    return scene.materials[i];
}
// Starts fetching what shading object i reads first, its kind and its material, while
// the caller goes on with other work.
inline void fetchObject(const Scene& scene, std::uint32_t i) {
    scene.shapes.fetchRef(i);
    scene.materials.fetch(i);
}
inline std::uint32_t lightCount(const Scene& scene) {
    return static_cast<std::uint32_t>(scene.lights.size());
}
inline const Light& lightAt(const Scene& scene, std::uint32_t i) {
    return scene.lights[i];
}

} // namespace rt
