// Where each number of a scene text lies and what it means, read by the loader's
// own record reader, and hints for records whose filler is not the usual one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scene/record_layout.h"
#include "scene/scene_loader.h"

namespace rt {

// One number as the loader read it. Offsets count the text's bytes (UTF-8 code
// units), as the loader's places do.
struct FieldSpan {
    std::int64_t startOffset = 0;  // characters before its first character
    std::int64_t endOffset = 0;    // characters before the first one after it
    RecordKind kind{};             // of its record
    std::size_t recordOrdinal = 0; // among records of that kind, from 1 ("Sphere 2")
    std::uint32_t field = 0;       // index into recordFields(kind)
    std::uint32_t vertex = 0;      // polygons: the vertex number from 1; 0 otherwise
};

struct SceneTextReading {
    LoadReport report;
    std::vector<FieldSpan> fields;  // in text order
    std::vector<LoadWarning> hints; // in text order, at the record letter
};

// Reads `text` as readScene does (the same reader code, not a second parser) and
// also tells where every number lies; for the editor, never on the renderers' path.
SceneTextReading readSceneText(std::string_view text, Scene& scene);

// The field whose number covers the character at `offset`, if any.
const FieldSpan* fieldAt(const std::vector<FieldSpan>& fields, std::int64_t offset);

// "Sphere 2: radius", "Polygon 7, vertex 3: z", "Camera: up vector, y",
// "Box 1, material: permittivity", "Light 1: colour, g", "Air: attenuation, b".
std::string describeField(const FieldSpan& field);

// One hint per record of `records` whose first number the writer put at another
// place than the loader reads it: "the first number of a sphere follows 6
// characters after S". Blanks count nowhere, as the loader skips them.
std::vector<LoadWarning> fillerHints(std::string_view text,
                                     const std::vector<RecordPlace>& records);

} // namespace rt
