// The PLY reader: ASCII and binary (either byte order) bodies, positions of any
// numeric type, faces as index lists, vertex colours averaged per face.
#pragma once

#include <string_view>

#include "models/mesh.h"
#include "models/model_problem.h"
#include "models/obj_reader.h"

namespace rt {

// Throws ModelError naming `fileName` with the header line, the body's line
// (ASCII) or byte offset (binary).
Mesh readPly(std::string_view bytes, std::string_view fileName, ModelWarnings& warnings,
             const ReadProgress& progress = {});

} // namespace rt
