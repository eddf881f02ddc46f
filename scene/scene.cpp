// The Scene's writers: reset, the setters and appending objects and lights.
#include "scene/scene.h"

#include <cmath>
#include <utility>

#include "geometry/accelerator.h"

namespace rt {

void resetScene(Scene& scene) {
    scene.shapes.clear();
    scene.shapes.shrink_to_fit();
    scene.materials.clear();
    scene.materials.shrink_to_fit();
    scene.accelerator = {};
    scene.lights.clear();
    scene.lights.shrink_to_fit();
    scene.camera = defaultCamera();
    setAmbient(scene, {0.0, 0.0, 0.0});
    setAir(scene, 1.0, 1.0, {1.0, 1.0, 1.0});
}

void setAmbient(Scene& scene, Vector3 colour) {
    scene.ambientColour = colour;
}

void setAir(Scene& scene, double permittivity, double permeability, Vector3 attenuation) {
    scene.air = {permittivity, permeability, attenuation, std::sqrt(permittivity * permeability)};
}

void setCamera(Scene& scene, Vector3 windowCentre, Vector3 right, Vector3 up, Vector3 eyeOffset) {
    scene.camera = makeCamera(windowCentre, right, up, eyeOffset);
}

void addObject(Scene& scene, SceneObject object) {
    if (scene.accelerator.built) {
        scene.accelerator = {}; // built for the old list
    }
    scene.shapes.push_back(std::move(object.geometry));
    scene.materials.push_back(object.material);
}

void addLight(Scene& scene, Light light) {
    scene.lights.push_back(light);
}

void buildAccelerator(Scene& scene) {
    scene.accelerator = buildBvh(scene.shapes);
}

} // namespace rt
