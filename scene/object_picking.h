// From a point of the picture to the object under it, and from an object or a
// place in the scene's text to the record that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/scene_loader.h"

namespace rt {

// The object whose surface the ray through picture position (x, y) of a width x
// height picture hits first; nothing over the background. The ray is the one
// pointUnderCursor shoots.
std::optional<std::size_t> objectUnderCursor(const Scene& scene, const Camera& camera, int width,
                                             int height, double x, double y);

// The record that added object `objectIndex` to the scene's object list; none
// when the list has no such object.
const RecordPlace* objectRecord(const std::vector<RecordPlace>& records, std::size_t objectIndex);

// The record around a character offset: from its letter up to just after its
// last character (a cursor at the end of a record's line is still in it).
// None before the first record and in the blanks between records.
const RecordPlace* recordAtOffset(const std::vector<RecordPlace>& records, std::int64_t offset);

} // namespace rt
