// A ready record of each kind for the editor's Insert menu, written by the
// record table and placed in front of a camera, so that it shows at once.
#pragma once

#include <string>
#include <vector>

#include "geometry/vector3.h"
#include "scene/camera.h"
#include "scene/record_kind.h"

namespace rt {

// The numbers of one record in its field order (recordFields); a polygon's
// vertices apart, its count and vertex fields unused.
struct RecordValues {
    RecordKind kind = RecordKind::Comment;
    std::vector<double> numbers;
    std::vector<Vector3> vertices;
};

// The default record of `kind`: an object of a size fitting the view, on the
// line from the eye through the window centre, a little beyond the window; a
// light above the eye; the camera itself; a dim ambient light; clear air.
RecordValues templateValues(RecordKind kind, const Camera& camera);

// The record's text with its usual spelling and filler, each number in its
// shortest form that reads back exactly, ending with a line end.
std::string recordText(const RecordValues& values);

// recordText(templateValues(kind, camera)); a comment for RecordKind::Comment.
std::string recordTemplate(RecordKind kind, const Camera& camera);

// "Sphere", "Box", "Ellipsoid", "Double Pyramid", "Polygon", "Light", "Camera",
// "Ambient", "Air", "Comment".
const char* recordKindName(RecordKind kind);

} // namespace rt
