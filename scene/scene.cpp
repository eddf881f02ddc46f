// The Scene's writers: reset, the setters and appending objects and lights.
#include "scene/scene.h"

#include <cmath>
#include <utility>

namespace rt {

void resetScene(Scene& scene) {
    scene.objects.clear();
    scene.objects.shrink_to_fit();
    scene.accelerator = {};
    scene.lights.clear();
    scene.lights.shrink_to_fit();
    scene.camera = defaultCamera();
    setAmbient(scene, 0.0, 0.0, 0.0);
    setAir(scene, 1.0, 1.0, 1.0, 1.0, 1.0);
}

void setAmbient(Scene& scene, double red, double green, double blue) {
    scene.ambientColour = {red, green, blue};
}

void setAir(Scene& scene, double permittivity, double permeability, double attenuationRed,
            double attenuationGreen, double attenuationBlue) {
    scene.air = {permittivity,
                 permeability,
                 {attenuationRed, attenuationGreen, attenuationBlue},
                 std::sqrt(permittivity * permeability)};
}

void setCamera(Scene& scene, double centreX, double centreY, double centreZ, double rightX,
               double rightY, double rightZ, double upX, double upY, double upZ, double eyeOffsetX,
               double eyeOffsetY, double eyeOffsetZ) {
    scene.camera = makeCamera(centreX, centreY, centreZ, rightX, rightY, rightZ, upX, upY, upZ,
                              eyeOffsetX, eyeOffsetY, eyeOffsetZ);
}

SceneObject makeSceneObject(ObjectKind kind, Geometry geometry, double colourRed,
                            double colourGreen, double colourBlue, double reflectivity,
                            double shininess, double attenuationRed, double attenuationGreen,
                            double attenuationBlue, double permittivity, double permeability) {
    return {kind,         std::move(geometry), {colourRed, colourGreen, colourBlue},
            reflectivity, shininess,           {attenuationRed, attenuationGreen, attenuationBlue},
            permittivity, permeability,        std::sqrt(permittivity * permeability)};
}

void addObject(Scene& scene, SceneObject object) {
    if (scene.accelerator.built) {
        scene.accelerator = {}; // built for the old list
    }
    scene.objects.push_back(std::move(object));
}

void addLight(Scene& scene, Light light) {
    scene.lights.push_back(light);
}

} // namespace rt
