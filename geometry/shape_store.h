// ShapeStore: a sequence of shapes kept compactly, one array per kind and all
// polygon vertices in one pool, with each object's kind and place in list order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "geometry/shapes.h"

namespace rt {

// Where object i of the list lives: its kind and its position in that kind's array.
struct ShapeRef {
    ObjectKind kind;
    std::uint32_t index;
};

// A polygon's vertices: `count` of them from `first` in the vertex pool.
struct PolygonSpan {
    std::uint32_t first;
    std::uint32_t count;
};

// Holds each object in the room its own kind needs (a triangle takes 88 bytes,
// not the size of the largest kind) and gives it back as the Shape it was added as.
class ShapeStore {
public:
    class Iterator;

    void add(Shape shape);
    // Empties the store and gives its memory back.
    void clear();
    // Lays the polygons' vertices out in the order their objects are listed in `objects`,
    // the others after them in list order; each object stays as it was.
    void arrangePolygonVertices(std::span<const std::uint32_t> objects);

    std::size_t size() const { return refs_.size(); }
    bool empty() const { return refs_.empty(); }
    ShapeRef ref(std::size_t i) const { return refs_[i]; }
    ObjectKind kindAt(std::size_t i) const { return refs_[i].kind; }
    // Starts fetching object i's reference from memory, for a read that comes later.
    void fetchRef(std::size_t i) const { __builtin_prefetch(&refs_[i]); }
    // Object i as a Shape of its own (a copy: polygons get their own vertex list).
    Shape operator[](std::size_t i) const;
    Shape front() const { return (*this)[0]; }
    Shape back() const { return (*this)[refs_.size() - 1]; }

    const SphereGeometry& sphere(std::uint32_t k) const { return spheres_[k]; }
    const BoxGeometry& box(std::uint32_t k) const { return boxes_[k]; }
    std::span<const Vector3> polygonVertices(std::uint32_t k) const {
        const PolygonSpan p = polygons_[k];
        return {vertices_.data() + p.first, p.count};
    }
    // Every polygon's vertices, one after another; polygon k's start at polygonSpan(k).first.
    const Vector3* vertexPool() const { return vertices_.data(); }
    PolygonSpan polygonSpan(std::uint32_t k) const { return polygons_[k]; }
    const EllipsoidGeometry& ellipsoid(std::uint32_t k) const { return ellipsoids_[k]; }
    const OctahedronGeometry& octahedron(std::uint32_t k) const { return octahedra_[k]; }

    Iterator begin() const;
    Iterator end() const;

private:
    std::vector<ShapeRef> refs_;
    std::vector<SphereGeometry> spheres_;
    std::vector<BoxGeometry> boxes_;
    std::vector<PolygonSpan> polygons_;
    std::vector<Vector3> vertices_;
    std::vector<EllipsoidGeometry> ellipsoids_;
    std::vector<OctahedronGeometry> octahedra_;
};

// Walks the objects in list order, giving each as a Shape value.
class ShapeStore::Iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Shape;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Shape;

    Iterator(const ShapeStore* store, std::size_t i) : store_(store), i_(i) {}
    Shape operator*() const { return (*store_)[i_]; }
    Iterator& operator++() {
        ++i_;
        return *this;
    }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }

private:
    const ShapeStore* store_;
    std::size_t i_;
};

inline ShapeStore::Iterator ShapeStore::begin() const {
    return {this, 0};
}
inline ShapeStore::Iterator ShapeStore::end() const {
    return {this, refs_.size()};
}

} // namespace rt
