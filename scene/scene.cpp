// The Scene's writers: reset, the setters and appending objects and lights.
#include "scene/scene.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "geometry/accelerator.h"

namespace rt {

// Only the previous distinct material is compared. For objects A, A, B, A, `distinct_` holds A, B,
// A and `materialOf_` holds 0, 0, 1, 2.
void MaterialStore::add(const Material& material) {
    // Compared bit for bit: a material equal only by value (0 and -0) is kept apart.
    const bool sameAsLast =
        !distinct_.empty() && std::memcmp(&distinct_.back(), &material, sizeof(Material)) == 0;
    if (!sameAsLast) {
        distinct_.push_back(material);
    }
    materialOf_.push_back(static_cast<std::uint32_t>(distinct_.size() - 1));
}

void MaterialStore::clear() {
    distinct_.clear();
    // shrink_to_fit releases the capacity as well as the elements.
    distinct_.shrink_to_fit();
    materialOf_.clear();
    materialOf_.shrink_to_fit();
}

void resetScene(Scene& scene) {
    scene.shapes.clear();
    scene.materials.clear();
    // The old accelerator would index shapes that are gone, so it is replaced with an empty one.
    scene.accelerator = {};
    scene.lights.clear();
    scene.lights.shrink_to_fit();
    scene.camera = defaultCamera();
    setAmbient(scene, {0.0, 0.0, 0.0});
    // Going through setAir derives the refractive index: sqrt(1 × 1) = 1.
    setAir(scene, 1.0, 1.0, {1.0, 1.0, 1.0});
}

void setAmbient(Scene& scene, Vector3 colour) {
    scene.ambientColour = colour;
}

void setAir(Scene& scene, double permittivity, double permeability, Vector3 attenuation) {
    // Example: permittivity 2.25 and permeability 1 give a refractive index of 1.5. A negative
    // product gives NaN.
    scene.air = {permittivity, permeability, attenuation, std::sqrt(permittivity * permeability)};
}

void setCamera(Scene& scene, Vector3 windowCentre, Vector3 right, Vector3 up, Vector3 eyeOffset) {
    scene.camera = makeCamera(windowCentre, right, up, eyeOffset);
}

// The shape and the material are appended in the same call, so index i names the same object in
// both stores.
void addObject(Scene& scene, SceneObject object) {
    if (scene.accelerator.built) {
        scene.accelerator = {}; // built for the old list
    }
    scene.shapes.add(std::move(object.geometry));
    scene.materials.add(object.material);
}

void addLight(Scene& scene, Light light) {
    scene.lights.push_back(light);
}

void buildAccelerator(Scene& scene) {
    // Replaces any accelerator already built, so calling this again after more objects are added
    // rebuilds it for the current shapes.
    scene.accelerator = buildBvh(scene.shapes);
}

} // namespace rt
