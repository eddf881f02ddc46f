// The record table: for each kind of record its letters, its usual spelling, the
// filler the loader skips and its fields in file order. The loader reads by it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "scene/record_kind.h"

namespace rt {

// How the numbers of one part of a record stand in the text.
enum class PartType : std::uint8_t {
    Number,   // one number
    Vector,   // a separator, three numbers each followed by a separator: (1,0,-2)
    Count,    // the polygon's vertex count, an unsigned integer
    Vertices, // as many vectors as the count says
    Material  // the six parts of MATERIAL_PARTS
};

// What a vector's three numbers are called.
enum class Components : std::uint8_t { None, Xyz, Rgb };

struct RecordPart {
    PartType type = PartType::Number;
    const char* name = ""; // empty for the material and the vertices, whose fields name themselves
    Components components = Components::None;
};

struct RecordLayout {
    RecordKind kind = RecordKind::Comment;
    const char* letters = "";  // "S"; the air and the ambient light: "AI", "AM"
    const char* spelling = ""; // the usual text before the first number: "Sphere(", "AIr "
    int filler = 0;            // non-blank characters skipped after the letters, before the parts
    const char* name = "";     // "Sphere", as the user reads it
    const char* noun = "";     // "a sphere", for messages
    std::span<const RecordPart> parts;
};

// One number of a record, as the user would name it.
struct RecordField {
    const char* part = "";      // "radius", "up vector"; empty for a vertex's coordinates
    const char* component = ""; // "x", "g"; empty for a number of its own
    bool inMaterial = false;
    bool inVertex = false; // polygons: repeated once per vertex
};

namespace record_table {

inline constexpr RecordPart xyz(const char* name) {
    return {PartType::Vector, name, Components::Xyz};
}
inline constexpr RecordPart rgb(const char* name) {
    return {PartType::Vector, name, Components::Rgb};
}
inline constexpr RecordPart number(const char* name) {
    return {PartType::Number, name, Components::None};
}

inline constexpr std::array<RecordPart, 6> MATERIAL_PARTS{
    rgb("colour"),      number("reflectivity"), number("shininess"),
    rgb("attenuation"), number("permittivity"), number("permeability")};

inline constexpr RecordPart MATERIAL{PartType::Material, "", Components::None};

inline constexpr std::array<RecordPart, 0> COMMENT_PARTS{};
inline constexpr std::array<RecordPart, 4> CAMERA_PARTS{xyz("window centre"), xyz("right vector"),
                                                        xyz("up vector"), xyz("eye offset")};
inline constexpr std::array<RecordPart, 1> AMBIENT_PARTS{rgb("colour")};
inline constexpr std::array<RecordPart, 3> AIR_PARTS{number("permittivity"), number("permeability"),
                                                     rgb("attenuation")};
inline constexpr std::array<RecordPart, 3> LIGHT_PARTS{xyz("position"), rgb("colour"),
                                                       number("radius")};
inline constexpr std::array<RecordPart, 3> SPHERE_PARTS{xyz("centre"), number("radius"), MATERIAL};
inline constexpr std::array<RecordPart, 5> BOX_PARTS{xyz("corner"), xyz("axis 1"), xyz("axis 2"),
                                                     xyz("axis 3"), MATERIAL};
inline constexpr std::array<RecordPart, 5> SOLID_PARTS{xyz("centre"), xyz("axis 1"), xyz("axis 2"),
                                                       xyz("axis 3"), MATERIAL};
inline constexpr std::array<RecordPart, 3> POLYGON_PARTS{
    {{PartType::Count, "vertex count", Components::None},
     {PartType::Vertices, "", Components::Xyz},
     MATERIAL}};

// In the order of RecordKind.
inline constexpr std::array<RecordLayout, RECORD_KIND_COUNT> LAYOUTS{{
    {RecordKind::Comment, "#", "#", 0, "Comment", "a comment", COMMENT_PARTS},
    {RecordKind::Camera, "C", "Camera(", 5, "Camera", "a camera", CAMERA_PARTS},
    {RecordKind::Ambient, "AM", "AMbient(", 5, "Ambient", "an ambient light", AMBIENT_PARTS},
    {RecordKind::Air, "AI", "AIr ", 1, "Air", "an air record", AIR_PARTS},
    {RecordKind::Light, "L", "Light(", 4, "Light", "a light", LIGHT_PARTS},
    {RecordKind::Sphere, "S", "Sphere(", 5, "Sphere", "a sphere", SPHERE_PARTS},
    {RecordKind::Box, "B", "Box(", 2, "Box", "a box", BOX_PARTS},
    {RecordKind::Ellipsoid, "E", "Ellipsoid(", 8, "Ellipsoid", "an ellipsoid", SOLID_PARTS},
    {RecordKind::Octahedron, "D", "DoublePyramid(", 12, "Double Pyramid", "a double pyramid",
     SOLID_PARTS},
    {RecordKind::Polygon, "P", "Polygon ", 6, "Polygon", "a polygon", POLYGON_PARTS},
}};

constexpr bool layoutsFollowKinds() {
    for (std::size_t i = 0; i < LAYOUTS.size(); ++i) {
        if (static_cast<std::size_t>(LAYOUTS[i].kind) != i) {
            return false;
        }
    }
    return true;
}
static_assert(layoutsFollowKinds());

constexpr std::uint32_t fieldsOfPart(const RecordPart& part) {
    switch (part.type) {
    case PartType::Number:
    case PartType::Count:
        return 1;
    case PartType::Vector:
    case PartType::Vertices:
        return 3;
    case PartType::Material:
        return 10;
    }
    return 0;
}

constexpr const char* componentName(Components components, int i) {
    constexpr const char* XYZ[] = {"x", "y", "z"};
    constexpr const char* RGB[] = {"r", "g", "b"};
    return components == Components::Xyz ? XYZ[i] : components == Components::Rgb ? RGB[i] : "";
}

} // namespace record_table

constexpr const RecordLayout& recordLayout(RecordKind kind) {
    return record_table::LAYOUTS[static_cast<std::size_t>(kind)];
}

// How many numbers a record of `kind` has; a polygon's vertices count as one vertex.
constexpr std::uint32_t fieldCount(RecordKind kind) {
    std::uint32_t count = 0;
    for (const RecordPart& part : recordLayout(kind).parts) {
        count += record_table::fieldsOfPart(part);
    }
    return count;
}

// The index of the first field of part `partIndex`.
constexpr std::uint32_t partFirstField(RecordKind kind, std::size_t partIndex) {
    std::uint32_t field = 0;
    for (std::size_t i = 0; i < partIndex; ++i) {
        field += record_table::fieldsOfPart(recordLayout(kind).parts[i]);
    }
    return field;
}

// The first field of the part called `name`, inside the material too.
constexpr std::uint32_t findField(RecordKind kind, std::string_view name) {
    std::uint32_t field = 0;
    for (const RecordPart& part : recordLayout(kind).parts) {
        if (part.type == PartType::Material) {
            std::uint32_t inMaterial = field;
            for (const RecordPart& materialPart : record_table::MATERIAL_PARTS) {
                if (name == materialPart.name) {
                    return inMaterial;
                }
                inMaterial += record_table::fieldsOfPart(materialPart);
            }
        } else if (name == part.name) {
            return field;
        }
        field += record_table::fieldsOfPart(part);
    }
    throw "no part of this name";
}

// A part's name as a template argument.
template <std::size_t N> struct PartName {
    char text[N]{};
    constexpr PartName(const char (&name)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            text[i] = name[i];
        }
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// FIELD<RecordKind::Sphere, "radius">: found when the program is compiled, so a
// name that the kind lacks does not compile.
template <RecordKind K, PartName Name>
inline constexpr std::uint32_t FIELD = findField(K, Name.view());

// Non-blank characters between the letters and the first number: the filler
// and a first vector's opening separator.
constexpr int firstNumberAfter(RecordKind kind) {
    const RecordLayout& layout = recordLayout(kind);
    const bool vectorFirst = !layout.parts.empty() && layout.parts[0].type == PartType::Vector;
    return layout.filler + (vectorFirst ? 1 : 0);
}

// What a writer puts before a record's first part: the usual spelling without a
// first vector's opening bracket, which the vector brings ("Sphere", "AIr ").
constexpr std::string_view recordWord(RecordKind kind) {
    const RecordLayout& layout = recordLayout(kind);
    std::string_view word = layout.spelling;
    if (!layout.parts.empty() && layout.parts[0].type == PartType::Vector) {
        word.remove_suffix(1);
    }
    return word;
}

namespace record_table {

template <RecordKind K> constexpr std::array<RecordField, fieldCount(K)> flattenFields() {
    std::array<RecordField, fieldCount(K)> fields{};
    std::size_t at = 0;
    const auto add = [&](const RecordPart& part, bool inMaterial, bool inVertex) {
        if (part.components == Components::None) {
            fields[at++] = {part.name, "", inMaterial, inVertex};
            return;
        }
        for (int i = 0; i < 3; ++i) {
            fields[at++] = {part.name, componentName(part.components, i), inMaterial, inVertex};
        }
    };
    for (const RecordPart& part : recordLayout(K).parts) {
        if (part.type == PartType::Material) {
            for (const RecordPart& materialPart : MATERIAL_PARTS) {
                add(materialPart, true, false);
            }
        } else {
            add(part, false, part.type == PartType::Vertices);
        }
    }
    return fields;
}

template <RecordKind K> inline constexpr auto FIELDS = flattenFields<K>();

} // namespace record_table

// The fields of `kind` in file order; FieldSpan::field indexes this list.
constexpr std::span<const RecordField> recordFields(RecordKind kind) {
    using namespace record_table;
    switch (kind) {
    case RecordKind::Comment:
        return FIELDS<RecordKind::Comment>;
    case RecordKind::Camera:
        return FIELDS<RecordKind::Camera>;
    case RecordKind::Ambient:
        return FIELDS<RecordKind::Ambient>;
    case RecordKind::Air:
        return FIELDS<RecordKind::Air>;
    case RecordKind::Light:
        return FIELDS<RecordKind::Light>;
    case RecordKind::Sphere:
        return FIELDS<RecordKind::Sphere>;
    case RecordKind::Box:
        return FIELDS<RecordKind::Box>;
    case RecordKind::Ellipsoid:
        return FIELDS<RecordKind::Ellipsoid>;
    case RecordKind::Octahedron:
        return FIELDS<RecordKind::Octahedron>;
    case RecordKind::Polygon:
        return FIELDS<RecordKind::Polygon>;
    }
    return {};
}

// The kind each character starts as a one-letter record, -1 for none ('A'
// starts the two-letter records, see startsRecord).
inline constexpr std::array<std::int8_t, 256> ONE_LETTER_KINDS = [] {
    std::array<std::int8_t, 256> kinds{};
    kinds.fill(-1);
    for (const RecordLayout& layout : record_table::LAYOUTS) {
        if (layout.letters[1] == '\0') {
            kinds[static_cast<unsigned char>(layout.letters[0])] =
                static_cast<std::int8_t>(layout.kind);
        }
    }
    return kinds;
}();

// The two-letter record that `first` then `second` start.
constexpr bool startsRecord(char first, char second, RecordKind& kind) {
    for (const RecordLayout& layout : record_table::LAYOUTS) {
        if (layout.letters[0] == first && layout.letters[1] != '\0' &&
            layout.letters[1] == second) {
            kind = layout.kind;
            return true;
        }
    }
    return false;
}

// The first letter of the two-letter records.
inline constexpr char PAIR_LETTER = 'A';

} // namespace rt
