// The ShapeStore's writers and the copy of an object back into a Shape.
#include "geometry/shape_store.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace rt {

namespace {

// Returns the new element's index. Growth stops with length_error at UINT32_MAX elements, so every
// index handed out fits in 32 bits.
template <typename T> std::uint32_t append(std::vector<T>& array, T value) {
    if (array.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("too many objects of one kind");
    }
    array.push_back(std::move(value));
    return static_cast<std::uint32_t>(array.size() - 1);
}

// clear() alone keeps the capacity; shrink_to_fit then requests that the memory be given back.
template <typename T> void release(std::vector<T>& array) {
    array.clear();
    array.shrink_to_fit();
}

} // namespace

// Each object goes into its kind's array, then refs_ records kind and index, so list order is the
// order of add calls. get_if cannot be null because kind comes from the variant's own index.
void ShapeStore::add(Shape shape) {
    const ObjectKind kind = kindOf(shape);
    std::uint32_t index = 0;
    switch (kind) {
    case ObjectKind::Sphere:
        index = append(spheres_, *std::get_if<SphereGeometry>(&shape));
        break;
    case ObjectKind::Box:
        index = append(boxes_, *std::get_if<BoxGeometry>(&shape));
        break;
    case ObjectKind::Polygon: {
        const std::vector<Vector3>& v = std::get_if<PolygonGeometry>(&shape)->vertices;
        // The overflow check is written as a subtraction so it cannot wrap, keeping the pool's
        // size within the 32-bit `first` and `count`.
        if (v.size() > std::numeric_limits<std::uint32_t>::max() - vertices_.size()) {
            throw std::length_error("too many polygon vertices");
        }
        const auto first = static_cast<std::uint32_t>(vertices_.size());
        vertices_.insert(vertices_.end(), v.begin(), v.end());
        index = append(polygons_, PolygonSpan{first, static_cast<std::uint32_t>(v.size())});
        break;
    }
    case ObjectKind::Ellipsoid:
        index = append(ellipsoids_, *std::get_if<EllipsoidGeometry>(&shape));
        break;
    case ObjectKind::Octahedron:
        index = append(octahedra_, *std::get_if<OctahedronGeometry>(&shape));
        break;
    }
    append(refs_, ShapeRef{kind, index});
}

void ShapeStore::clear() {
    release(refs_);
    release(spheres_);
    release(boxes_);
    release(polygons_);
    release(vertices_);
    release(ellipsoids_);
    release(octahedra_);
}

void ShapeStore::arrangePolygonVertices(std::span<const std::uint32_t> objects) {
    std::vector<Vector3> arranged;
    arranged.reserve(vertices_.size());
    std::vector<bool> placed(polygons_.size(), false);
    // `from` is taken from the old pool before p.first is overwritten with the polygon's new
    // offset.
    const auto place = [&](std::uint32_t k) {
        PolygonSpan& p = polygons_[k];
        const auto from = vertices_.begin() + p.first;
        p.first = static_cast<std::uint32_t>(arranged.size());
        arranged.insert(arranged.end(), from, from + p.count);
        placed[k] = true;
    };
    // Entries of `objects` are list indices; `placed` skips repeats. Example: polygons 0, 1, 2
    // with objects naming polygon 2 then 0 give the pool order 2, 0, 1.
    for (const std::uint32_t i : objects) {
        if (refs_[i].kind == ObjectKind::Polygon && !placed[refs_[i].index]) {
            place(refs_[i].index);
        }
    }
    for (std::uint32_t k = 0; k < polygons_.size(); ++k) {
        if (!placed[k]) {
            place(k);
        }
    }
    vertices_.swap(arranged);
}

Shape ShapeStore::operator[](std::size_t i) const {
    const ShapeRef r = refs_[i];
    switch (r.kind) {
    case ObjectKind::Sphere:
        return spheres_[r.index];
    case ObjectKind::Box:
        return boxes_[r.index];
    case ObjectKind::Polygon: {
        const std::span<const Vector3> v = polygonVertices(r.index);
        // Copies the pooled vertices into a fresh vector.
        return makePolygon({v.begin(), v.end()});
    }
    case ObjectKind::Ellipsoid:
        return ellipsoids_[r.index];
    case ObjectKind::Octahedron:
        return octahedra_[r.index];
    }
    // Reached only if a ref holds a value outside ObjectKind.
    return SphereGeometry{};
}

} // namespace rt
