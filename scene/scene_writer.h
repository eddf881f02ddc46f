// SceneWriter: scene records as text that the loader reads back to the very same
// doubles (shortest round-trip form), with the filler characters it skips.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/shapes.h"
#include "geometry/vector3.h"
#include "scene/scene.h"

namespace rt {

class SceneWriter {
public:
    // Receives the text in pieces; returns false when it could not take them.
    using Sink = std::function<bool(std::string_view)>;

    explicit SceneWriter(Sink sink);

    // One "# ..." line per line of `text`, each cut to what the loader discards.
    void comment(std::string_view text);
    void camera(const Camera& camera);
    void ambient(Vector3 colour);
    void air(const Medium& air);
    void light(const Light& light);
    void object(const Shape& shape, const Material& material);
    void polygon(std::span<const Vector3> vertices, const Material& material);
    // Camera, ambient light, air, lights, then every object in list order.
    void scene(const Scene& scene);
    // Every object from position `first` on, in list order.
    void objects(const Scene& scene, std::uint32_t first = 0);

    // Records made elsewhere of the texts below, handed on in order: a large
    // piece goes to the sink as it is, without a copy.
    void records(std::string_view text);

    // The pieces records are made of, for writers that reuse them (a mesh's
    // vertices and materials): a vector as "(x,y,z)", a material as the fields
    // that follow a shape's geometry. Each appends to `out`, or returns false
    // and appends nothing when a number cannot be written.
    static bool appendVectorText(std::string& out, Vector3 v);
    static bool appendMaterialText(std::string& out, const Material& m);
    // A Polygon record of vertex and material texts made by the two above.
    static void appendPolygonRecord(std::string& out, std::span<const std::string_view> vertices,
                                    std::string_view material);

    // Hands over what is left; false when a number could not be written (the
    // loader reads no infinity and no NaN) or the sink failed. Nothing is
    // written after the first failure.
    bool finish();
    const std::string& error() const { return error_; }

private:
    void number(double value);
    void vector(Vector3 v);
    void field(double value) { number(value); }
    void field(Vector3 v) { vector(v); }
    // The fields of a record, numbers and vectors, with a blank between each two.
    template <typename... Values> void fields(const Values&... values);
    void material(const Material& m);
    void endRecord();
    void flush();
    void fail(std::string why);

    // A mesh names each vertex in several polygons and most polygons share one
    // material, so the texts of recent vectors and of the last material are kept.
    struct CachedVector {
        Vector3 value;
        std::string text;
        bool used = false;
    };

    Sink sink_;
    std::string buffer_;
    std::string error_;
    std::vector<CachedVector> vectorCache_;
    Material lastMaterial_;
    std::string lastMaterialText_;
};

// The whole scene as one text; nothing when a number could not be written.
std::optional<std::string> sceneText(const Scene& scene);

} // namespace rt
