// Helpers of the model readers' tests: reading a text as a model with material
// libraries held in memory, and a face's corners as positions.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/obj_reader.h"
#include "models/ply_reader.h"

namespace rt::test {

struct ObjRead {
    Mesh mesh;
    std::vector<std::string> warnings;
};

// Reads `text` as "model.obj"; `libraries` are the material libraries it may name.
inline ObjRead readObjText(const std::string& text,
                           const std::map<std::string, std::string>& libraries = {}) {
    const MaterialLibraryLoader load = [&libraries](const std::string& name, std::string& why) {
        const auto it = libraries.find(name);
        if (it == libraries.end()) {
            why = "No such file or directory";
            return std::optional<std::string>{};
        }
        return std::optional<std::string>{it->second};
    };
    ModelWarnings warnings;
    ObjRead read;
    read.mesh = readObj(text, "model.obj", load, warnings);
    read.warnings = warnings.messages;
    return read;
}

// The error message that reading `text` as "model.obj" gives, or "" when none.
inline std::string objError(const std::string& text) {
    try {
        readObjText(text);
    } catch (const ModelError& error) {
        return error.what();
    }
    return "";
}

inline std::vector<Vector3> cornersOf(const Mesh& mesh, std::size_t face) {
    std::vector<Vector3> corners;
    const MeshFace& f = mesh.faces.at(face);
    for (std::uint32_t k = 0; k < f.count; ++k) {
        corners.push_back(mesh.positions.at(mesh.indices.at(f.firstIndex + k)));
    }
    return corners;
}

} // namespace rt::test
