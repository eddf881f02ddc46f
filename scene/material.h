// Material: what an object's surface and inside do with light, the numbers that
// close every object record of a scene file, with the refractive index derived.
#pragma once

#include <cmath>

#include "geometry/vector3.h"

namespace rt {

struct Material {
    Vector3 colour;
    double reflectivity = 0.0;
    double shininess = 0.0;
    Vector3 attenuation{1.0, 1.0, 1.0}; // factor per unit of distance inside, per channel
    double permittivity = 1.0;
    double permeability = 1.0;
    double refractiveIndex = 1.0; // derived: sqrt(permittivity * permeability)
};

// The product is formed first, then its square root.
inline Material makeMaterial(Vector3 colour, double reflectivity, double shininess,
                             Vector3 attenuation, double permittivity, double permeability) {
    return {colour,
            reflectivity,
            shininess,
            attenuation,
            permittivity,
            permeability,
            std::sqrt(permittivity * permeability)};
}

} // namespace rt
