// The import. The camera looks at the model's bounding sphere from the front,
// right and above; the lights and the floor scale with it.
#include "models/model_import.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>

#include "geometry/bounding_box.h"
#include "models/face_polygons.h"
#include "models/ply_reader.h"

namespace rt {

namespace {

// The model's own vertex, in the scene's axes.
Vector3 upright(Vector3 v, UpAxis up) {
    return up == UpAxis::Z ? Vector3{v.x, v.z, -v.y} : v;
}

std::vector<Material> faceMaterials(const Mesh& mesh, const Material& fallback) {
    std::vector<Material> materials;
    materials.reserve(mesh.materials.size());
    for (const MeshMaterial& m : mesh.materials) {
        materials.push_back(resolveMaterial(m, fallback));
    }
    return materials;
}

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
    const double radius = 0.5 * length(bounds.upper - bounds.lower);
    const Vector3 towardsEye = normalize({0.55, 0.45, 0.7});
    const Vector3 forward = -towardsEye;
    // The window's half height is 0.375 of the eye's distance from it, so a
    // distance of 3 radii keeps the whole sphere in view.
    const Vector3 eye = middle + towardsEye * (3.0 * radius);
    const Vector3 right = normalize(cross(forward, {0.0, 1.0, 0.0})) * radius;
    const Vector3 up = normalize(cross(right, forward)) * (0.75 * radius);
    const Vector3 eyeOffset = towardsEye * (2.0 * radius);
    setCamera(scene, eye - eyeOffset, right, up, eyeOffset);
    setAmbient(scene, {0.15, 0.15, 0.15});
    setAir(scene, 1.0, 1.0, {1.0, 1.0, 1.0});
    addLight(scene, {middle + Vector3{-1.5, 4.0, 3.0} * radius, {0.7, 0.7, 0.7}, 0.2 * radius});
    addLight(scene, {middle + Vector3{4.0, 2.0, 0.5} * radius, {0.35, 0.35, 0.4}, 0.2 * radius});
}

// A thin box whose top lies just below the model, so that no face touches it.
void addFloor(Scene& scene, const BoundingBox& bounds) {
    const Vector3 middle = centre(bounds);
    const double radius = 0.5 * length(bounds.upper - bounds.lower);
    const double thickness = 0.05 * radius;
    const Vector3 corner{middle.x - 3.0 * radius, bounds.lower.y - 0.001 * radius - thickness,
                         middle.z - 3.0 * radius};
    addObject(scene,
              makeSceneObject(makeBox(corner, {6.0 * radius, 0.0, 0.0}, {0.0, thickness, 0.0},
                                      {0.0, 0.0, 6.0 * radius}),
                              makeMaterial({0.6, 0.6, 0.55}, 0.0, 1.0, {1.0, 1.0, 1.0}, 1.0, 1.0)));
}

std::string readWholeFile(const std::filesystem::path& path, std::string& why) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        why = "is a directory";
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = std::strerror(errno);
        return {};
    }
    // In pieces: the size the file reports is only a hint (a pipe reports none).
    std::string bytes;
    constexpr std::size_t PIECE = 1 << 22;
    while (file) {
        const std::size_t start = bytes.size();
        bytes.resize(start + PIECE);
        file.read(bytes.data() + start, PIECE);
        bytes.resize(start + static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad()) {
        why = "the read failed";
    }
    return bytes;
}

std::string lowerExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Cuts every face into polygons and hands each to `keep` with its face's index;
// counts what happened to the faces. Run twice (bounds first, then the objects)
// rather than keeping every polygon's corners in between.
template <typename Keep>
void cutFaces(const Mesh& mesh, UpAxis up, ImportSummary& summary, Keep keep) {
    summary.triangulated = 0;
    summary.dropped = 0;
    std::vector<Vector3> corners;
    std::vector<Vector3> scratch;
    std::uint32_t faceIndex = 0;
    const PolygonSink sink = [&](std::span<const Vector3> polygon) { keep(polygon, faceIndex); };
    for (const MeshFace& face : mesh.faces) {
        corners.clear();
        for (std::uint32_t k = 0; k < face.count; ++k) {
            corners.push_back(upright(mesh.positions[mesh.indices[face.firstIndex + k]], up));
        }
        switch (facePolygons(corners, sink, scratch)) {
        case FaceOutcome::Kept:
            break;
        case FaceOutcome::Triangulated:
            ++summary.triangulated;
            break;
        case FaceOutcome::Dropped:
            ++summary.dropped;
            break;
        }
        ++faceIndex;
    }
}

// The file's bytes are let go once the mesh is read.
Mesh readModel(const std::filesystem::path& path, const std::string& name, ModelWarnings& warnings,
               const ReadProgress& progress) {
    std::string why;
    const std::string bytes = readWholeFile(path, why);
    if (!why.empty()) {
        throw ModelError(name, {}, "cannot read: " + why);
    }
    if (lowerExtension(path) == ".ply") {
        return readPly(bytes, name, warnings, progress);
    }
    const std::filesystem::path folder = path.parent_path();
    const MaterialLibraryLoader loadLibrary = [&folder](const std::string& library,
                                                        std::string& reason) {
        std::optional<std::string> text = readWholeFile(folder / library, reason);
        return reason.empty() ? text : std::nullopt;
    };
    return readObj(bytes, name, loadLibrary, warnings, progress);
}

} // namespace

Material defaultModelMaterial() {
    return makeMaterial({0.8, 0.8, 0.8}, 0.0, 1.0, {1.0, 1.0, 1.0}, 1.0, 1.0);
}

ImportedModel importMesh(const Mesh& mesh, const ImportOptions& options,
                         std::string_view fileName) {
    ImportedModel model;
    ImportSummary& summary = model.summary;
    summary.vertices = mesh.positions.size();
    summary.faces = mesh.faces.size();
    summary.vertexColours = !mesh.faceColours.empty();

    // The frame and the floor come first in the scene and depend on the bounds.
    BoundingBox bounds;
    cutFaces(mesh, options.up, summary, [&](std::span<const Vector3> polygon, std::uint32_t) {
        ++summary.polygons;
        for (const Vector3& v : polygon) {
            include(bounds, v);
        }
    });
    if (summary.polygons == 0) {
        throw ModelError(fileName, {},
                         summary.faces == 0
                             ? "no faces to render"
                             : "no faces to render (all " + std::to_string(summary.faces) +
                                   " faces are degenerate)");
    }
    if (summary.dropped > 0) {
        model.warnings.push_back(
            describeModelProblem(fileName, {}, "warning",
                                 std::to_string(summary.dropped) +
                                     " degenerate faces (repeated or collinear corners) dropped"));
    }

    Scene& scene = model.scene;
    if (!options.objectsOnly) {
        frame(scene, bounds);
        if (!isFiniteFrame(scene)) {
            throw ModelError(fileName, {},
                             "the model is too large to frame (its coordinates come too close "
                             "to the largest double)");
        }
        if (options.floor) {
            addFloor(scene, bounds);
        }
    }
    model.firstPolygon = objectCount(scene);

    const std::vector<Material> materials = faceMaterials(mesh, options.material);
    std::set<std::uint32_t> used;
    cutFaces(
        mesh, options.up, summary, [&](std::span<const Vector3> polygon, std::uint32_t faceIndex) {
            const MeshFace& face = mesh.faces[faceIndex];
            Material material =
                face.material == DEFAULT_MATERIAL ? options.material : materials[face.material];
            if (summary.vertexColours) {
                material.colour = mesh.faceColours[faceIndex];
            }
            used.insert(face.material);
            addObject(scene, makeSceneObject(
                                 makePolygon(std::vector<Vector3>(polygon.begin(), polygon.end())),
                                 material));
        });
    summary.materials = used.size();
    return model;
}

bool isModelFile(const std::filesystem::path& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".obj" || extension == ".ply";
}

ImportedModel importModelFile(const std::filesystem::path& path, const ImportOptions& options,
                              const ReadProgress& progress) {
    const std::string name = path.filename().string();
    ModelWarnings warnings;
    const Mesh mesh = readModel(path, name, warnings, progress);
    ImportedModel model = importMesh(mesh, options, name);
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
        writer.objects(model.scene, model.firstPolygon);
    } else {
        writer.scene(model.scene);
    }
}

} // namespace rt
