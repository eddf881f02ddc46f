// The import. The camera looks at the model's bounding sphere from the front,
// right and above; the lights and the floor scale with it.
#include "models/model_import.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

#include "geometry/bounding_box.h"
#include "models/face_polygons.h"
#include "models/file_bytes.h"
#include "models/ply_reader.h"

namespace rt {

namespace {

// Faces that a model must have before its first pass is shared by the threads.
constexpr std::size_t PARALLEL_FACES = 1 << 14;

// Resolves each mesh material against the fallback once, so the vector's index is a face's own
// material index. Faces with DEFAULT_MATERIAL never look here; they use the options' material
// directly.
std::vector<Material> faceMaterials(const Mesh& mesh, const Material& fallback) {
    std::vector<Material> materials;
    materials.reserve(mesh.materials.size());
    for (const MeshMaterial& m : mesh.materials) {
        materials.push_back(resolveMaterial(m, fallback));
    }
    return materials;
}

// Run after frame: the camera and light values are multiples of the bounding radius, and a radius
// near the largest double turns them into infinities that this catches.
bool isFiniteFrame(const Scene& scene) {
    const Camera& c = scene.camera;
    bool finite = isFinite(c.windowCentre) && isFinite(c.right) && isFinite(c.down) &&
                  isFinite(c.eyeOffset) && std::isfinite(c.aspectRatio);
    for (const Light& light : scene.lights) {
        finite = finite && isFinite(light.position) && std::isfinite(light.radius);
    }
    return finite;
}

// Camera, ambient light, air and two lights around the bounding sphere.
void frame(Scene& scene, const BoundingBox& bounds) {
    const Vector3 middle = centre(bounds);
    // Half the box's diagonal, so a sphere of this radius about the centre holds every corner. For
    // example, a box from (0,0,0) to (2,2,1) has a diagonal of 3 and a radius of 1.5.
    const double radius = 0.5 * length(bounds.upper - bounds.lower);
    const Vector3 towardsEye = normalize({0.55, 0.45, 0.7});
    const Vector3 forward = -towardsEye;
    // The window's half height is 0.375 of the eye's distance from it, so a
    // distance of 3 radii keeps the whole sphere in view.
    const Vector3 eye = middle + towardsEye * (3.0 * radius);
    // The forward direction has nonzero x and z, so its cross product with the y axis is never
    // zero. Scaling by the radius and by 0.75 radius below gives a window with a 4:3 width to
    // height.
    const Vector3 right = normalize(cross(forward, {0.0, 1.0, 0.0})) * radius;
    // Crossing right with forward gives the window's up direction, perpendicular to both and with
    // a positive y.
    const Vector3 up = normalize(cross(right, forward)) * (0.75 * radius);
    const Vector3 eyeOffset = towardsEye * (2.0 * radius);
    // The window centre is eye minus eyeOffset, that is middle plus towardsEye times one radius,
    // on the sphere's surface facing the eye.
    setCamera(scene, eye - eyeOffset, right, up, eyeOffset);
    setAmbient(scene, {0.15, 0.15, 0.15});
    setAir(scene, 1.0, 1.0, {1.0, 1.0, 1.0});
    // Both the offsets and the light radii are multiplied by the model's radius, so the lighting
    // looks the same at any model size.
    addLight(scene, {middle + Vector3{-1.5, 4.0, 3.0} * radius, {0.7, 0.7, 0.7}, 0.2 * radius});
    addLight(scene, {middle + Vector3{4.0, 2.0, 0.5} * radius, {0.35, 0.35, 0.4}, 0.2 * radius});
}

// A thin box whose top lies just below the model, so that no face touches it.
void addFloor(Scene& scene, const BoundingBox& bounds) {
    const Vector3 middle = centre(bounds);
    const double radius = 0.5 * length(bounds.upper - bounds.lower);
    // With a radius of 10, the floor is 0.5 thick and its top lies 0.01 below the lowest point. It
    // spans 60 in x and z, centred on the model.
    const double thickness = 0.05 * radius;
    const Vector3 corner{middle.x - 3.0 * radius, bounds.lower.y - 0.001 * radius - thickness,
                         middle.z - 3.0 * radius};
    addObject(scene,
              makeSceneObject(makeBox(corner, {6.0 * radius, 0.0, 0.0}, {0.0, thickness, 0.0},
                                      {0.0, 0.0, 6.0 * radius}),
                              makeMaterial({0.6, 0.6, 0.55}, 0.0, 1.0, {1.0, 1.0, 1.0}, 1.0, 1.0)));
}

std::string lowerExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // The cast to unsigned char keeps std::tolower away from negative char values. The extension
    // keeps its dot, as in ".ply".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// What the first pass over the faces finds: the bounds of the polygons and what
// happened to the faces. Parts are measured at once and joined in order, so the
// bounds are those of one pass in order (even the sign of a zero).
struct Measurement {
    BoundingBox bounds;
    std::uint64_t polygons = 0;
    FaceCounts counts;
    std::vector<char> usedMaterials; // by material index, the default last
};

// Marks in `whole` (when given) the faces that are kept as they are.
Measurement measureFaces(const Mesh& mesh, UpAxis up, std::size_t first, std::size_t last,
                         std::uint8_t* whole) {
    Measurement m;
    // One flag per mesh material plus a last slot for DEFAULT_MATERIAL faces.
    m.usedMaterials.assign(mesh.materials.size() + 1, 0);
    m.counts = cutFaces(
        mesh, up, first, last, [&](std::span<const Vector3> polygon, std::uint32_t faceIndex) {
            ++m.polygons;
            // The polygon has as many corners as the face only when cutFaces passed the face on
            // uncut.
            if (whole != nullptr && polygon.size() == mesh.faces[faceIndex].count) {
                whole[faceIndex] = 1;
            }
            for (const Vector3& v : polygon) {
                include(m.bounds, v);
            }
            const std::uint32_t material = mesh.faces[faceIndex].material;
            m.usedMaterials[material == DEFAULT_MATERIAL ? mesh.materials.size() : material] = 1;
        });
    return m;
}

Measurement measure(const Mesh& mesh, UpAxis up, std::uint8_t* whole) {
    const std::size_t faces = mesh.faces.size();
    // Small models are measured in one part, so parts is 1 and the loop below joins nothing.
    const unsigned parts = faces < PARALLEL_FACES ? 1 : importThreads();
    std::vector<Measurement> measured(parts);
    runParts(parts, [&](unsigned part) {
        measured[part] = measureFaces(mesh, up, partStart(faces, part, parts),
                                      partStart(faces, part + 1, parts), whole);
    });
    Measurement all = std::move(measured[0]);
    for (unsigned part = 1; part < parts; ++part) {
        const Measurement& m = measured[part];
        // Bounds are joined and counts summed part by part. Material flags are ORed, which works
        // because every part's flag vector has the same length.
        include(all.bounds, m.bounds);
        all.polygons += m.polygons;
        all.counts.triangulated += m.counts.triangulated;
        all.counts.dropped += m.counts.dropped;
        for (std::size_t i = 0; i < all.usedMaterials.size(); ++i) {
            all.usedMaterials[i] |= m.usedMaterials[i];
        }
    }
    return all;
}

// The file's bytes are let go once the mesh is read.
Mesh readModel(const std::filesystem::path& path, const std::string& name, ModelWarnings& warnings,
               const ReadProgress& progress) {
    std::string why;
    // Only the extension decides the format; anything not ending in .ply, in any case, is read as
    // OBJ.
    const bool ply = lowerExtension(path) == ".ply";
    ObjStatementCounter counted;
    // OBJ statements are counted while the bytes arrive, from the text read so far, and the count
    // is handed to readObj.
    const FileBytes file = FileBytes::read(path, why, [&](std::string_view textSoFar) {
        if (!ply) {
            counted.count(textSoFar);
        }
    });
    // A failed read is reported through why, not thrown, and becomes a ModelError without a place.
    if (!why.empty()) {
        throw ModelError(name, {}, "cannot read: " + why);
    }
    const std::string_view bytes = file.text();
    if (ply) {
        return readPly(bytes, name, warnings, progress);
    }
    const std::filesystem::path folder = path.parent_path();
    // Material libraries are looked up beside the model file. A library that fails to read gives
    // nullopt, with reason filled in.
    const MaterialLibraryLoader loadLibrary = [&folder](const std::string& library,
                                                        std::string& reason) {
        const FileBytes text = FileBytes::read(folder / library, reason);
        // The text is copied into a std::string because the library's FileBytes is destroyed when
        // the lambda returns.
        return reason.empty() ? std::optional<std::string>(text.text()) : std::nullopt;
    };
    return readObj(bytes, name, loadLibrary, warnings, progress, counted);
}

} // namespace

Material defaultModelMaterial() {
    return makeMaterial({0.8, 0.8, 0.8}, 0.0, 1.0, {1.0, 1.0, 1.0}, 1.0, 1.0);
}

namespace {

// The summary, the warnings and the frame (camera, lights, floor) of a mesh;
// with `wholeFaces`, which faces are kept as they are.
void prepare(const Mesh& mesh, const ImportOptions& options, std::string_view fileName,
             ImportSummary& summary, std::vector<std::string>& warnings, Scene& scene,
             std::vector<std::uint8_t>* wholeFaces = nullptr) {
    summary.vertices = mesh.positions.size();
    summary.faces = mesh.faces.size();
    summary.vertexColours = !mesh.faceColours.empty();

    // The frame and the floor come first in the scene and depend on the bounds.
    if (wholeFaces != nullptr) {
        // Every face starts unmarked; measure sets to 1 only the faces it keeps whole.
        wholeFaces->assign(mesh.faces.size(), 0);
    }
    const Measurement measured =
        measure(mesh, options.up, wholeFaces != nullptr ? wholeFaces->data() : nullptr);
    summary.polygons = measured.polygons;
    summary.triangulated = measured.counts.triangulated;
    summary.dropped = measured.counts.dropped;
    // Each flag set to 1 is one distinct material, the default included, used by a written
    // polygon.
    summary.materials = static_cast<std::uint64_t>(
        std::count(measured.usedMaterials.begin(), measured.usedMaterials.end(), 1));
    if (summary.polygons == 0) {
        // For example, 12 faces that were all dropped give "no faces to render (all 12 faces are
        // degenerate)".
        throw ModelError(fileName, {},
                         summary.faces == 0
                             ? "no faces to render"
                             : "no faces to render (all " + std::to_string(summary.faces) +
                                   " faces are degenerate)");
    }
    if (summary.dropped > 0) {
        warnings.push_back(
            describeModelProblem(fileName, {}, "warning",
                                 std::to_string(summary.dropped) +
                                     " degenerate faces (repeated or collinear corners) dropped"));
    }

    if (!options.objectsOnly) {
        frame(scene, measured.bounds);
        // The frame is checked before the floor is added; the floor is built from the same radius.
        if (!isFiniteFrame(scene)) {
            throw ModelError(fileName, {},
                             "the model is too large to frame (its coordinates come too close "
                             "to the largest double)");
        }
        if (options.floor) {
            addFloor(scene, measured.bounds);
        }
    }
}

} // namespace

PreparedModel prepareMesh(Mesh mesh, const ImportOptions& options, std::string_view fileName) {
    PreparedModel model;
    // The mesh is moved into the model first, so the wholeFaces indices refer to model.mesh.
    model.mesh = std::move(mesh);
    prepare(model.mesh, options, fileName, model.summary, model.warnings, model.frame,
            &model.wholeFaces);
    return model;
}

ImportedModel importMesh(const Mesh& mesh, const ImportOptions& options,
                         std::string_view fileName) {
    ImportedModel model;
    prepare(mesh, options, fileName, model.summary, model.warnings, model.scene);
    Scene& scene = model.scene;
    // The number of objects after the frame and floor, so with objectsOnly the writer starts at
    // the model's first polygon.
    model.firstPolygon = objectCount(scene);
    const std::vector<Material> materials = faceMaterials(mesh, options.material);
    const bool coloured = model.summary.vertexColours;
    // A second pass with the same up axis and face range as measure, so the polygons added match
    // summary.polygons.
    cutFaces(mesh, options.up, 0, mesh.faces.size(),
             [&](std::span<const Vector3> polygon, std::uint32_t faceIndex) {
                 const MeshFace& face = mesh.faces[faceIndex];
                 // Faces without a material of their own take options.material as it is; the
                 // others take the resolved copy.
                 Material material = face.material == DEFAULT_MATERIAL ? options.material
                                                                       : materials[face.material];
                 if (coloured) {
                     // A per-face colour replaces only the colour, keeping the rest of the
                     // material.
                     material.colour = mesh.faceColours[faceIndex];
                 }
                 addObject(scene, makeSceneObject(makePolygon(std::vector<Vector3>(polygon.begin(),
                                                                                   polygon.end())),
                                                  material));
             });
    return model;
}

bool isModelFile(const std::filesystem::path& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".obj" || extension == ".ply";
}

ImportedModel importModelFile(const std::filesystem::path& path, const ImportOptions& options,
                              const ReadProgress& progress) {
    // Messages name only the file's name, not its folder.
    const std::string name = path.filename().string();
    ModelWarnings warnings;
    const Mesh mesh = readModel(path, name, warnings, progress);
    ImportedModel model = importMesh(mesh, options, name);
    // The reader's warnings go before those of the import.
    model.warnings.insert(model.warnings.begin(), warnings.messages.begin(),
                          warnings.messages.end());
    return model;
}

PreparedModel prepareModelFile(const std::filesystem::path& path, const ImportOptions& options,
                               const ReadProgress& progress) {
    const std::string name = path.filename().string();
    ModelWarnings warnings;
    // The mesh is read into a temporary and moved into the prepared model.
    PreparedModel model = prepareMesh(readModel(path, name, warnings, progress), options, name);
    model.warnings.insert(model.warnings.begin(), warnings.messages.begin(),
                          warnings.messages.end());
    return model;
}

std::string describe(const ImportSummary& s) {
    std::string text = std::to_string(s.faces) + " faces read, " + std::to_string(s.polygons) +
                       " polygons written, " + std::to_string(s.triangulated) +
                       " faces triangulated, " + std::to_string(s.dropped) + " dropped, " +
                       std::to_string(s.materials) +
                       (s.materials == 1 ? " material" : " materials");
    if (s.vertexColours) {
        text += " (coloured per vertex)";
    }
    return text;
}

void writeImportedScene(const ImportedModel& model, const ImportOptions& options,
                        std::string_view sourceName, SceneWriter& writer) {
    const ImportSummary& s = model.summary;
    writer.comment("Imported from " + std::string(sourceName) + ": " + std::to_string(s.vertices) +
                   " vertices, " + describe(s) + ".");
    if (options.objectsOnly) {
        // With objectsOnly, only the objects from firstPolygon on are written, skipping the
        // camera, lights and floor.
        writer.objects(model.scene, model.firstPolygon);
    } else {
        writer.scene(model.scene);
    }
}

} // namespace rt
