// Mesh: what a model file holds that the renderer can use: vertex positions,
// faces as lists of vertex indices, and the materials the faces name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/vector3.h"
#include "models/model_problem.h"
#include "scene/material.h"

namespace rt {

// A material as the model file gives it: only the values it names are set, the
// rest come from the import's default material.
struct MeshMaterial {
    std::string name;
    std::optional<Vector3> colour;
    std::optional<double> reflectivity;
    std::optional<double> shininess;
    std::optional<Vector3> attenuation;
    std::optional<double> permittivity; // with permeability 1
};

inline constexpr std::uint32_t DEFAULT_MATERIAL = UINT32_MAX;

struct MeshFace {
    std::uint32_t firstIndex = 0; // into Mesh::indices
    std::uint32_t count = 0;
    std::uint32_t material = DEFAULT_MATERIAL; // into Mesh::materials
    ModelPlace place;                          // where the face was read
};

struct Mesh {
    std::vector<Vector3> positions;
    std::vector<std::uint32_t> indices; // checked: each is a valid position index
    std::vector<MeshFace> faces;
    std::vector<MeshMaterial> materials;
    // One colour per face when the file colours its vertices; otherwise empty.
    std::vector<Vector3> faceColours;
};

// The material of a face: the default with what the model file names replaced.
inline Material resolveMaterial(const MeshMaterial& given, const Material& fallback) {
    const double permittivity = given.permittivity.value_or(fallback.permittivity);
    const double permeability = given.permittivity ? 1.0 : fallback.permeability;
    return makeMaterial(
        given.colour.value_or(fallback.colour), given.reflectivity.value_or(fallback.reflectivity),
        given.shininess.value_or(fallback.shininess),
        given.attenuation.value_or(fallback.attenuation), permittivity, permeability);
}

} // namespace rt
