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

// The lines of an OBJ text that start with "v " and "f ", the vertices and faces
// of most files: an estimate of the room the mesh needs. Counted while the text
// is read from its file, each part is counted while it is still in the cache.
class ObjStatementCounter {
public:
    // Counts the lines not yet counted of `text`, which begins with the text
    // given before (if any).
    void count(std::string_view text);
    std::size_t vertices() const { return vertices_; }
    std::size_t faces() const { return faces_; }

private:
    std::size_t vertices_ = 0;
    std::size_t faces_ = 0;
    std::size_t counted_ = 0; // line ends before this offset are counted
    bool firstLineCounted_ = false;
};

// Throws ModelError naming `fileName` and the line; warnings name them too.
// `counted` holds what was counted of the text so far; the rest is counted here.
Mesh readObj(std::string_view text, std::string_view fileName,
             const MaterialLibraryLoader& loadLibrary, ModelWarnings& warnings,
             const ReadProgress& progress = {}, ObjStatementCounter counted = {});

// Appends the library's materials; a name defined again replaces the earlier one.
void readMtl(std::string_view text, std::string_view fileName, std::vector<MeshMaterial>& materials,
             ModelWarnings& warnings);

// Text that is UTF-16 (by its byte order mark or its zero bytes) cannot be read
// as ASCII or UTF-8: throws ModelError saying so. Skips a UTF-8 byte order mark.
std::string_view checkedText(std::string_view text, std::string_view fileName);

} // namespace rt
