// The scene writer. A record's letter is followed by the rest of its name (the
// record table's usual spelling), which fills exactly the skipped characters.
#include "scene/scene_writer.h"

#include "scene/record_layout.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace rt {

namespace {

// Flushed in pieces of about this size, so that a large scene is never held whole.
constexpr std::size_t FLUSH_SIZE = 1 << 16;
// The loader discards a comment's first 1000 characters up to the line end.
constexpr std::size_t MAX_COMMENT_TEXT = 990;
// A power of two lets slotOf pick a slot with a mask; 4096 slots match the 12 bits that slotOf
// keeps after its shift.
constexpr std::size_t VECTOR_CACHE_SIZE = 4096; // a power of two

// Equal bit patterns: -0 and 0 are told apart, and NaN is never cached.
bool sameBits(Vector3 a, Vector3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two materials count as the same only when every field matches bit for bit; only then is the
// cached material text reused.
bool sameBits(const Material& a, const Material& b) {
    return sameBits(a.colour, b.colour) && sameBits(a.attenuation, b.attenuation) &&
           std::memcmp(&a.reflectivity, &b.reflectivity, sizeof(double)) == 0 &&
           std::memcmp(&a.shininess, &b.shininess, sizeof(double)) == 0 &&
           std::memcmp(&a.permittivity, &b.permittivity, sizeof(double)) == 0 &&
           std::memcmp(&a.permeability, &b.permeability, sizeof(double)) == 0;
}

std::size_t slotOf(Vector3 v) {
    std::uint64_t words[3];
    std::memcpy(words, &v, sizeof words);
    // Each coordinate's bit pattern is multiplied by its own odd constant and the three are XORed;
    // the shift keeps the top 12 bits, which depend on all the lower input bits, giving a slot
    // from 0 to 4095.
    const std::uint64_t mixed = (words[0] * 0x9E3779B97F4A7C15ULL) ^
                                (words[1] * 0xC2B2AE3D27D4EB4FULL) ^
                                (words[2] * 0x165667B19E3779F9ULL);
    return static_cast<std::size_t>(mixed >> 52) & (VECTOR_CACHE_SIZE - 1);
}

// Appends the shortest text that reads back as `value`; false for what no scene
// file can hold (the loader reads no infinity and no NaN).
bool appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        return false;
    }
    char digits[32];
    // to_chars with no format gives the shortest text that reads back to the same double, e.g. 0.1
    // as "0.1" and 1e300 as "1e+300"; 32 characters hold any such text.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
    return true;
}

} // namespace

// Each cache slot starts unused; the spare 1024 characters let the record that crosses FLUSH_SIZE
// usually fit without a reallocation.
SceneWriter::SceneWriter(Sink sink) : sink_(std::move(sink)), vectorCache_(VECTOR_CACHE_SIZE) {
    buffer_.reserve(FLUSH_SIZE + 1024);
}

// The fold calls next once per value, left to right, with a blank before each value but the first:
// fields(centre, radius) writes "(1,2,3) 0.5".
template <typename... Values> void SceneWriter::fields(const Values&... values) {
    bool first = true;
    const auto next = [&](const auto& value) {
        if (!first) {
            buffer_ += ' ';
        }
        first = false;
        field(value);
    };
    (next(values), ...);
}

void SceneWriter::fail(std::string why) {
    // Only the first failure is kept, so error() names the first number that could not be written.
    if (error_.empty()) {
        error_ = std::move(why);
    }
}

void SceneWriter::number(double value) {
    // A non-finite number appends nothing; writing goes on, but endRecord drops the buffer once an
    // error is set.
    if (!appendNumber(buffer_, value)) {
        fail(std::string("a scene file cannot hold the number ") + (std::isnan(value) ? "nan"
                                                                    : value > 0       ? "inf"
                                                                                      : "-inf"));
    }
}

void SceneWriter::vector(Vector3 v) {
    // A slot holds one vector; another vector with the same slot replaces it, so a cache miss
    // costs only the formatting.
    CachedVector& cached = vectorCache_[slotOf(v)];
    if (cached.used && sameBits(cached.value, v)) {
        buffer_ += cached.text;
        return;
    }
    const std::size_t start = buffer_.size();
    // A vector that fails is never cached, so a cached text is always one that reads back.
    if (!appendVectorText(buffer_, v)) {
        // Written number by number, so that the error names the number.
        buffer_ += '(';
        number(v.x);
        buffer_ += ',';
        number(v.y);
        buffer_ += ',';
        number(v.z);
        buffer_ += ')';
        return;
    }
    cached.value = v;
    // assign from start copies exactly the "(x,y,z)" just appended.
    cached.text.assign(buffer_, start);
    cached.used = true;
}

bool SceneWriter::appendVectorText(std::string& out, Vector3 v) {
    if (!isFinite(v)) {
        return false;
    }
    out += '(';
    appendNumber(out, v.x);
    out += ',';
    appendNumber(out, v.y);
    out += ',';
    appendNumber(out, v.z);
    out += ')';
    return true;
}

bool SceneWriter::appendMaterialText(std::string& out, const Material& m) {
    // Every field is checked before anything is appended, so a failure leaves out untouched; the
    // append calls below cannot fail after this check.
    if (!isFinite(m.colour) || !isFinite(m.attenuation) || !std::isfinite(m.reflectivity) ||
        !std::isfinite(m.shininess) || !std::isfinite(m.permittivity) ||
        !std::isfinite(m.permeability)) {
        return false;
    }
    out += ' ';
    appendVectorText(out, m.colour);
    out += ' ';
    appendNumber(out, m.reflectivity);
    out += ' ';
    appendNumber(out, m.shininess);
    out += ' ';
    appendVectorText(out, m.attenuation);
    out += ' ';
    appendNumber(out, m.permittivity);
    out += ' ';
    appendNumber(out, m.permeability);
    return true;
}

void SceneWriter::appendPolygonRecord(std::string& out, std::span<const std::string_view> vertices,
                                      std::string_view material) {
    // The vertex count follows the record word directly; the material text brings its own leading
    // blank, as appendMaterialText writes it.
    out += recordWord(RecordKind::Polygon);
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, vertices.size());
    out.append(digits, end);
    for (const std::string_view vertex : vertices) {
        out += ' ';
        out += vertex;
    }
    out += material;
    out += '\n';
}

void SceneWriter::material(const Material& m) {
    // An empty cached text means nothing has been cached yet; a written material always begins
    // with a blank, so it is never empty.
    if (!lastMaterialText_.empty() && sameBits(lastMaterial_, m)) {
        buffer_ += lastMaterialText_;
        return;
    }
    const std::size_t start = buffer_.size();
    buffer_ += ' ';
    fields(m.colour, m.reflectivity, m.shininess, m.attenuation, m.permittivity, m.permeability);
    // A material with a bad number is not cached, so the bad text is never reused.
    if (error_.empty()) {
        lastMaterial_ = m;
        lastMaterialText_.assign(buffer_, start);
    }
}

void SceneWriter::endRecord() {
    buffer_ += '\n';
    // Once an error is set, the whole buffer is dropped, including earlier unflushed records, so
    // nothing is written after the first failure.
    if (!error_.empty()) {
        buffer_.clear();
        return;
    }
    // Flushing only at a record's end hands the sink pieces that end on record boundaries.
    if (buffer_.size() >= FLUSH_SIZE) {
        flush();
    }
}

void SceneWriter::flush() {
    // The buffer is cleared whether or not the sink took it; a sink failure is recorded as the
    // error.
    if (error_.empty() && !buffer_.empty() && !sink_(buffer_)) {
        fail("the text could not be written");
    }
    buffer_.clear();
}

void SceneWriter::records(std::string_view text) {
    // Small texts join the buffer; otherwise the buffer is flushed first to keep the order, then
    // the text goes out as views of at most FLUSH_SIZE characters.
    if (buffer_.size() + text.size() < FLUSH_SIZE) {
        buffer_ += text;
        return;
    }
    flush();
    while (error_.empty() && !text.empty()) {
        const std::string_view piece = text.substr(0, FLUSH_SIZE);
        if (!sink_(piece)) {
            fail("the text could not be written");
        }
        text.remove_prefix(piece.size());
    }
}

void SceneWriter::comment(std::string_view text) {
    // do-while writes one "# " line even for empty text; a trailing line end adds no extra line,
    // since the rest becomes empty.
    do {
        const std::size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        // A '\r' before the line end is dropped, so CRLF text writes no '\r' into the comment.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        buffer_ += "# ";
        buffer_ += line.substr(0, MAX_COMMENT_TEXT);
        endRecord();
        text = lineEnd == std::string_view::npos ? std::string_view{} : text.substr(lineEnd + 1);
    } while (!text.empty());
}

void SceneWriter::camera(const Camera& camera) {
    buffer_ += recordWord(RecordKind::Camera);
    // Negation is exact: the up vector as it was read.
    fields(camera.windowCentre, camera.right, -camera.down, camera.eyeOffset);
    endRecord();
}

void SceneWriter::ambient(Vector3 colour) {
    buffer_ += recordWord(RecordKind::Ambient);
    vector(colour);
    endRecord();
}

void SceneWriter::air(const Medium& air) {
    buffer_ += recordWord(RecordKind::Air);
    fields(air.permittivity, air.permeability, air.attenuation);
    endRecord();
}

void SceneWriter::light(const Light& light) {
    buffer_ += recordWord(RecordKind::Light);
    fields(light.position, light.colour, light.radius);
    endRecord();
}

void SceneWriter::polygon(std::span<const Vector3> vertices, const Material& m) {
    buffer_ += recordWord(RecordKind::Polygon);
    char digits[24];
    // 24 characters hold any 64-bit count, which has at most 20 digits.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, vertices.size());
    buffer_.append(digits, end);
    for (const Vector3& vertex : vertices) {
        buffer_ += ' ';
        vector(vertex);
    }
    material(m);
    endRecord();
}

void SceneWriter::object(const Shape& shape, const Material& m) {
    // Box, ellipsoid and octahedron records share one layout of four vectors followed by the
    // material.
    const auto solid = [&](RecordKind kind, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        buffer_ += recordWord(kind);
        fields(a, b, c, d);
        material(m);
        endRecord();
    };
    std::visit(
        [&](const auto& g) {
            using Geometry = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<Geometry, SphereGeometry>) {
                buffer_ += recordWord(RecordKind::Sphere);
                fields(g.centre, g.radius);
                material(m);
                endRecord();
            } else if constexpr (std::is_same_v<Geometry, BoxGeometry>) {
                solid(RecordKind::Box, g.corner, g.axis1, g.axis2, g.axis3);
            } else if constexpr (std::is_same_v<Geometry, PolygonGeometry>) {
                polygon(g.vertices, m);
            } else if constexpr (std::is_same_v<Geometry, EllipsoidGeometry>) {
                solid(RecordKind::Ellipsoid, g.centre, g.axis1, g.axis2, g.axis3);
            } else {
                // Any geometry not matched above is written as an Octahedron.
                solid(RecordKind::Octahedron, g.centre, g.axis1, g.axis2, g.axis3);
            }
        },
        shape);
}

void SceneWriter::objects(const Scene& scene, std::uint32_t first) {
    // The loop stops at the first error, since every record after it would be dropped anyway.
    for (std::uint32_t i = first; i < objectCount(scene) && error_.empty(); ++i) {
        const ShapeRef ref = scene.shapes.ref(i);
        if (ref.kind == ObjectKind::Polygon) {
            // Straight from the vertex pool: no copy of the vertex list per polygon.
            polygon(scene.shapes.polygonVertices(ref.index), materialAt(scene, i));
        } else {
            object(shapeAt(scene, i), materialAt(scene, i));
        }
    }
}

void SceneWriter::scene(const Scene& scene) {
    // The records follow a fixed order: camera, ambient, air, then the lights and the objects.
    camera(scene.camera);
    ambient(scene.ambientColour);
    air(scene.air);
    for (const Light& l : scene.lights) {
        light(l);
    }
    objects(scene);
}

bool SceneWriter::finish() {
    // The last partial buffer is handed over here; any error from earlier or from this flush makes
    // the result false.
    flush();
    return error_.empty();
}

std::optional<std::string> sceneText(const Scene& scene) {
    std::string text;
    // This sink never fails, so a null result comes only from a number that cannot be written.
    SceneWriter writer([&text](std::string_view piece) {
        text += piece;
        return true;
    });
    writer.scene(scene);
    if (!writer.finish()) {
        return std::nullopt;
    }
    return text;
}

} // namespace rt
