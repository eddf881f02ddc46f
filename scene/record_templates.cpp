// Templates from the record table: the numbers placed by the camera, the text
// written part by part as the loader reads it.
#include "scene/record_templates.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "scene/record_layout.h"

namespace rt {

namespace {

// A number rounded to four significant digits, so that templates read easily;
// the rounded value is itself written exactly.
double tidy(double value) {
    // std::to_chars in general format with precision 4 keeps four significant digits (1.23456
    // becomes "1.235", 0.0001234567 becomes "0.0001235"), and std::from_chars reads that text back
    // into a double. If from_chars fails it leaves `rounded` unchanged, so the unrounded value is
    // returned.
    char digits[32];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 4);
    double rounded = value;
    std::from_chars(digits, written.ptr, rounded);
    return rounded == 0.0 ? 0.0 : rounded; // no "-0" in a template
}

Vector3 tidy(Vector3 v) {
    return {tidy(v.x), tidy(v.y), tidy(v.z)};
}

// Normalises v, but falls back when the length is zero, infinite or NaN. For example, (3,0,4)
// gives (0.6,0,0.8), and a zero vector gives `fallback`.
Vector3 unitOr(Vector3 v, Vector3 fallback) {
    const double l = length(v);
    return std::isfinite(l) && l > 0.0 ? v / l : fallback;
}

// Where templates go and how large they are, from the camera's view.
struct Placement {
    Vector3 centre; // beyond the window centre, seen from the eye
    Vector3 right;  // unit vectors of the view
    Vector3 up;
    Vector3 forward;
    double size = 1; // half the window's width
};

// Each axis is normalised on its own, with a fixed fallback. Up is the negated down vector and
// forward is the negated eye offset. The size is the length of the unscaled right vector.
Placement placementFor(const Camera& camera) {
    Placement p;
    p.right = unitOr(camera.right, {1, 0, 0});
    p.up = unitOr(-camera.down, {0, 1, 0});
    p.forward = unitOr(-camera.eyeOffset, {0, 0, -1});
    const double halfWidth = length(camera.right);
    p.size = std::isfinite(halfWidth) && halfWidth > 0.0 ? halfWidth : 1.0;
    // Example: window centre (0,0,0), eye offset (0,0,5) and right (2,0,0) give forward (0,0,-1)
    // and size 2, so centre is (0,0,-2).
    p.centre = camera.windowCentre + p.forward * p.size;
    // A non-finite window centre would spread into every placed point, so the centre is measured
    // from the origin instead.
    if (!std::isfinite(p.centre.x) || !std::isfinite(p.centre.y) || !std::isfinite(p.centre.z)) {
        p.centre = p.forward * p.size;
    }
    return p;
}

// vector() writes three consecutive slots, so field+2 must be inside `numbers`. templateValues
// sizes it with fieldCount before any write.
class ValueWriter {
public:
    explicit ValueWriter(RecordValues& values) : values_(values) {}

    void number(std::uint32_t field, double v) { values_.numbers[field] = v; }
    void vector(std::uint32_t field, Vector3 v) {
        values_.numbers[field] = v.x;
        values_.numbers[field + 1] = v.y;
        values_.numbers[field + 2] = v.z;
    }

private:
    RecordValues& values_;
};

// The FIELD indexes are template arguments, so each one is fixed at compile time for its kind.
template <RecordKind K> void setMaterial(ValueWriter& out) {
    out.vector(FIELD<K, "colour">, {0.8, 0.8, 0.8});
    out.number(FIELD<K, "reflectivity">, 0.2);
    out.number(FIELD<K, "shininess">, 40);
    out.vector(FIELD<K, "attenuation">, {1, 1, 1});
    out.number(FIELD<K, "permittivity">, 1);
    out.number(FIELD<K, "permeability">, 1);
}

// A point and three axes along the view; the box's point is its corner.
template <RecordKind K>
void setSolid(ValueWriter& out, const Placement& p, Vector3 a1, Vector3 a2, Vector3 a3) {
    // The axes are rounded before the handedness test and the corner sum, so the written corner
    // agrees with the written axes.
    a1 = tidy(a1);
    a2 = tidy(a2);
    a3 = tidy(a3);
    if constexpr (K == RecordKind::Box) {
        // A negative triple product means the axes are left-handed. The corner is then the centre
        // less half of all three axes, which puts the box's middle at p.centre. Example: unit axes
        // and centre (0,0,-2) give corner (-0.5,-0.5,-2.5).
        if (dot(cross(a1, a2), a3) < 0.0) {
            a3 = -a3; // a mirrored view
        }
        out.vector(FIELD<K, "corner">, tidy(p.centre - (a1 + a2 + a3) * 0.5));
    } else {
        out.vector(FIELD<K, "centre">, tidy(p.centre));
    }
    out.vector(FIELD<K, "axis 1">, a1);
    out.vector(FIELD<K, "axis 2">, a2);
    out.vector(FIELD<K, "axis 3">, a3);
    setMaterial<K>(out);
}

// Fields that no case writes keep the zeros set by templateValues, and a Comment writes none. s is
// half of p.size, so a window half-width of 2 gives a sphere of radius 1.
void setValues(RecordValues& values, const Camera& camera) {
    ValueWriter out(values);
    const Placement p = placementFor(camera);
    const double s = p.size * 0.5;
    switch (values.kind) {
    case RecordKind::Comment:
        break;
    case RecordKind::Camera: {
        constexpr RecordKind K = RecordKind::Camera;
        // The camera's own vectors are written without normalising or rounding, so the inserted
        // record reproduces the current view.
        out.vector(FIELD<K, "window centre">, camera.windowCentre);
        out.vector(FIELD<K, "right vector">, camera.right);
        out.vector(FIELD<K, "up vector">, -camera.down);
        out.vector(FIELD<K, "eye offset">, camera.eyeOffset);
        break;
    }
    case RecordKind::Ambient:
        out.vector(FIELD<RecordKind::Ambient, "colour">, {0.1, 0.1, 0.1});
        break;
    case RecordKind::Air: {
        constexpr RecordKind K = RecordKind::Air;
        out.number(FIELD<K, "permittivity">, 1);
        out.number(FIELD<K, "permeability">, 1);
        out.vector(FIELD<K, "attenuation">, {1, 1, 1});
        break;
    }
    case RecordKind::Light: {
        constexpr RecordKind K = RecordKind::Light;
        // The light is placed size units up and size units right of the eye. With size 2 its
        // radius is 1 × 0.2 = 0.2.
        out.vector(FIELD<K, "position">, tidy(eyePoint(camera) + (p.up + p.right) * p.size));
        out.vector(FIELD<K, "colour">, {1, 1, 1});
        out.number(FIELD<K, "radius">, tidy(s * 0.2));
        break;
    }
    case RecordKind::Sphere:
        out.vector(FIELD<RecordKind::Sphere, "centre">, tidy(p.centre));
        out.number(FIELD<RecordKind::Sphere, "radius">, tidy(s));
        setMaterial<RecordKind::Sphere>(out);
        break;
    // 0.8² + 0.6² = 1, so the two turned axes stay at right angles to each other and to up, and
    // all three have length s.
    case RecordKind::Box:
        // Turned about the up vector, so that two faces show; the axes right-handed,
        // as a box's outward faces need.
        setSolid<RecordKind::Box>(out, p, (p.right * 0.8 + p.forward * 0.6) * s, p.up * s,
                                  (p.right * 0.6 - p.forward * 0.8) * s);
        break;
    case RecordKind::Ellipsoid:
        // The semi-axes are s across the view and 0.6·s up and along the view.
        setSolid<RecordKind::Ellipsoid>(out, p, p.right * s, p.up * (s * 0.6),
                                        p.forward * (s * 0.6));
        break;
    case RecordKind::Octahedron:
        // The long axis s runs along up, and the other two are 0.6·s.
        setSolid<RecordKind::Octahedron>(out, p, p.up * s, p.right * (s * 0.6),
                                         p.forward * (s * 0.6));
        break;
    // Only `vertices` is filled here. recordText prints the count from vertices.size(), so the
    // count slot in `numbers` stays zero.
    case RecordKind::Polygon:
        // A triangle facing the eye, its first vertex's edges clear of the centre ray.
        values.vertices = {tidy(p.centre - p.right * s - p.up * (s * 0.8)),
                           tidy(p.centre + p.right * s - p.up * (s * 0.8)),
                           tidy(p.centre + p.up * s)};
        setMaterial<RecordKind::Polygon>(out);
        break;
    }
}

// The text starts with the kind's spelling. first_ stays true until the first part is written,
// which is how vector() knows whether a bracket from the spelling can be reused.
class TextWriter {
public:
    explicit TextWriter(const RecordValues& values)
        : values_(values), text_(recordLayout(values.kind).spelling) {}

    // The text is moved out, so the writer must not be used after finish().
    std::string finish() { return std::move(text_) + '\n'; }

    // Each part reads from its own starting field, and the field advances by that part's width in
    // slots. A Material part re-enters here with the material parts, starting at its own field.
    void parts(std::span<const RecordPart> parts, std::uint32_t field) {
        for (const RecordPart& part : parts) {
            this->part(part, field);
            field += record_table::fieldsOfPart(part);
        }
    }

private:
    void part(const RecordPart& part, std::uint32_t field) {
        switch (part.type) {
        case PartType::Number:
            separate();
            number(values_.numbers[field]);
            break;
        case PartType::Vector:
            vector(
                {values_.numbers[field], values_.numbers[field + 1], values_.numbers[field + 2]});
            break;
        case PartType::Count:
            separate();
            // The count comes from the vertex list, not from numbers[field].
            text_ += std::to_string(values_.vertices.size());
            break;
        case PartType::Vertices:
            // An empty vertex list writes nothing.
            for (const Vector3& vertex : values_.vertices) {
                vector(vertex);
            }
            break;
        case PartType::Material:
            parts(record_table::MATERIAL_PARTS, field);
            break;
        }
    }

    // A blank between parts; the spelling ends in its own separator.
    void separate() {
        if (!first_) {
            text_ += ' ';
        }
        first_ = false;
    }

    void vector(Vector3 v) {
        // The spelling holds the first vector's opening bracket ("Sphere(").
        if (!(first_ && !text_.empty() && text_.back() == '(')) {
            separate();
            text_ += '(';
        }
        // The reuse branch skips separate(), so the flag is cleared here as well.
        first_ = false;
        number(v.x);
        text_ += ',';
        number(v.y);
        text_ += ',';
        number(v.z);
        text_ += ')';
    }

    void number(double v) {
        char digits[32];
        // Without a format, to_chars writes the shortest text that reads back to the same double.
        // Infinities and NaN come out as "inf" and "nan".
        const auto written = std::to_chars(digits, digits + sizeof digits, v);
        text_.append(digits, written.ptr);
    }

    const RecordValues& values_;
    std::string text_;
    bool first_ = true;
};

} // namespace

// Every slot starts at zero, so each index a layout refers to exists before setValues or
// TextWriter touch it.
RecordValues templateValues(RecordKind kind, const Camera& camera) {
    RecordValues values;
    values.kind = kind;
    values.numbers.assign(fieldCount(kind), 0.0);
    setValues(values, camera);
    return values;
}

std::string recordText(const RecordValues& values) {
    // A Comment bypasses the layout table and is written as "# " with a line end.
    if (values.kind == RecordKind::Comment) {
        return "# \n";
    }
    TextWriter writer(values);
    writer.parts(recordLayout(values.kind).parts, 0);
    return writer.finish();
}

std::string recordTemplate(RecordKind kind, const Camera& camera) {
    return recordText(templateValues(kind, camera));
}

// The name comes from the same layout table that supplies the spelling.
const char* recordKindName(RecordKind kind) {
    return recordLayout(kind).name;
}

} // namespace rt
