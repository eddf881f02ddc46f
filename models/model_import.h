// Importing a model: a Mesh (from an OBJ or PLY file) becomes a Scene framed by
// a camera, lit by two lights and set on a floor, one Polygon per face or piece.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "models/mesh.h"
#include "models/mesh_faces.h"
#include "models/obj_reader.h"
#include "scene/scene.h"
#include "scene/scene_writer.h"

namespace rt {

// The material of faces that name none: a matte light grey.
Material defaultModelMaterial();

struct ImportOptions {
    Material material = defaultModelMaterial();
    UpAxis up = UpAxis::Y; // z: the model's z becomes the scene's y (a rotation, exact)
    bool floor = true;
    bool objectsOnly = false; // no camera, lights or floor: the polygons alone
};

struct ImportSummary {
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;        // read from the file
    std::uint64_t polygons = 0;     // written
    std::uint64_t triangulated = 0; // faces cut into triangles
    std::uint64_t dropped = 0;      // degenerate faces
    std::uint64_t materials = 0;    // distinct materials of the written polygons
    bool vertexColours = false;
};

struct ImportedModel {
    Scene scene; // without its accelerator: buildAccelerator before rendering
    ImportSummary summary;
    std::vector<std::string> warnings;
    std::uint32_t firstPolygon = 0; // object index of the first model polygon
};

// A model read and measured but not yet made into objects: the mesh, what its
// import will hold, and the scene around it (camera, lights and floor; nothing
// with objectsOnly). Both the Scene and the written text are made from it.
struct PreparedModel {
    Mesh mesh;
    ImportSummary summary;
    std::vector<std::string> warnings;
    Scene frame;
    std::vector<std::uint8_t> wholeFaces; // by face: 1 when it is written as it is, uncut
};

// Throws ModelError (naming `fileName`) when no face is left to render.
PreparedModel prepareMesh(Mesh mesh, const ImportOptions& options, std::string_view fileName);
ImportedModel importMesh(const Mesh& mesh, const ImportOptions& options, std::string_view fileName);

// True for the extensions .obj and .ply in any case.
bool isModelFile(const std::filesystem::path& path);

// Reads the file (its material libraries beside it) and imports it; throws
// ModelError naming the file's name and the place.
ImportedModel importModelFile(const std::filesystem::path& path, const ImportOptions& options,
                              const ReadProgress& progress = {});

// As importModelFile, without making the objects.
PreparedModel prepareModelFile(const std::filesystem::path& path, const ImportOptions& options,
                               const ReadProgress& progress = {});

// "1368 faces read, 1368 polygons written, 0 faces triangulated, 0 dropped, 5 materials"
std::string describe(const ImportSummary& summary);

// The imported scene as text: a comment naming the source and its counts, then
// every record, or with options.objectsOnly the model's polygons alone.
void writeImportedScene(const ImportedModel& model, const ImportOptions& options,
                        std::string_view sourceName, SceneWriter& writer);

// The same text as importMesh then writeImportedScene give, written straight from
// the mesh: each vertex's text is made once, and the faces' records are made in
// parts on `threads` threads and handed to the writer in order. The options are
// those the model was prepared with.
void writePreparedModel(const PreparedModel& model, const ImportOptions& options,
                        std::string_view sourceName, SceneWriter& writer,
                        unsigned threads = importThreads());

} // namespace rt
