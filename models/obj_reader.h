// The Wavefront OBJ reader and its MTL material libraries: positions, faces of
// every index form, and the materials the faces use, into a Mesh.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/mesh.h"
#include "models/model_problem.h"

namespace rt {

// The text of the material library an `mtllib` statement names, or nothing (with
// the reason in `why`) when it cannot be read.
using MaterialLibraryLoader =
    std::function<std::optional<std::string>(const std::string& name, std::string& why)>;

// Told how many of the text's bytes have been read.
using ReadProgress = std::function<void(std::size_t done, std::size_t total)>;

// Throws ModelError naming `fileName` and the line; warnings name them too.
Mesh readObj(std::string_view text, std::string_view fileName,
             const MaterialLibraryLoader& loadLibrary, ModelWarnings& warnings,
             const ReadProgress& progress = {});

// Appends the library's materials; a name defined again replaces the earlier one.
void readMtl(std::string_view text, std::string_view fileName, std::vector<MeshMaterial>& materials,
             ModelWarnings& warnings);

// Text that is UTF-16 (by its byte order mark or its zero bytes) cannot be read
// as ASCII or UTF-8: throws ModelError saying so. Skips a UTF-8 byte order mark.
std::string_view checkedText(std::string_view text, std::string_view fileName);

} // namespace rt
