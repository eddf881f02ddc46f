// What a record letter of a scene file starts: one kind per record, named by
// the loader, the record table and everything that points into a scene's text.
#pragma once

namespace rt {

enum class RecordKind {
    Comment,
    Camera,
    Ambient,
    Air,
    Light,
    Sphere,
    Box,
    Ellipsoid,
    Octahedron,
    Polygon
};

inline constexpr int RECORD_KIND_COUNT = static_cast<int>(RecordKind::Polygon) + 1;

// Objects are the records that add to the scene's object list.
constexpr bool isObjectRecord(RecordKind kind) {
    return kind == RecordKind::Sphere || kind == RecordKind::Box || kind == RecordKind::Ellipsoid ||
           kind == RecordKind::Octahedron || kind == RecordKind::Polygon;
}

} // namespace rt
