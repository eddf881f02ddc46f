// The hierarchy builder: conservative bounds per object, then top-down splits
// chosen among a few bins of object centres by the surface-area heuristic.
#include "geometry/accelerator.h"

#include <algorithm>
#include <array>
#include <limits>

#include "geometry/float_bounds.h"
#include "geometry/object_bounds.h"

namespace rt {

namespace {

constexpr int BIN_COUNT = 16;
constexpr std::uint32_t MAX_LEAF_SIZE = 4;
// Keeps the traversal stack small; deeper ranges simply become leaves.
constexpr int MAX_DEPTH = 56;
// Cost of visiting a node against the cost of one object test.
constexpr double TRAVERSAL_COST = 0.5;
// Beyond this much memory read by the search, few of its reads find their data in a
// processor's own caches (1 to 2 MB of second level, a few MB of the shared third per
// core), and fetching ahead pays; below, its instructions would only cost time.
constexpr std::size_t FETCH_AHEAD_BYTES = 8u << 20;

// The cost of testing `count` objects: triangles and spheres are tested up to four at
// once, in about the time of one.
double packetTests(std::uint32_t count) {
    return static_cast<double>((count + WIDE_NODE_WIDTH - 1) / WIDE_NODE_WIDTH);
}

struct BuildItem {
    BoundingBox box;
    Vector3 centroid;
    double slack;
    std::uint32_t index;
};

struct Split {
    int axis = -1;
    double position = 0.0; // centroids below it go left
    double cost = 0.0;
};

struct Bin {
    BoundingBox box;
    std::uint32_t count = 0;
};

class Builder {
public:
    explicit Builder(std::vector<BuildItem>& items) : items_(items) {}

    void build(Bvh& bvh, std::vector<BvhNode>& nodes) {
        nodes.reserve(2 * items_.size());
        buildRange(nodes, 0, static_cast<std::uint32_t>(items_.size()), 0);
        bvh.objectOrder.reserve(items_.size());
        for (const BuildItem& item : items_) {
            bvh.objectOrder.push_back(item.index);
        }
    }

private:
    std::vector<BuildItem>& items_;

    std::uint32_t buildRange(std::vector<BvhNode>& nodes, std::uint32_t begin, std::uint32_t end,
                             int depth) {
        const auto nodeIndex = static_cast<std::uint32_t>(nodes.size());
        nodes.push_back({});
        BoundingBox bounds;
        BoundingBox centroids;
        double slack = 0.0;
        for (std::uint32_t i = begin; i < end; ++i) {
            include(bounds, items_[i].box);
            include(centroids, items_[i].centroid);
            slack = std::max(slack, items_[i].slack);
        }
        nodes[nodeIndex].bounds = bounds;
        nodes[nodeIndex].slack = slack;

        const std::uint32_t count = end - begin;
        std::uint32_t middle = begin;
        if (count > 1 && depth < MAX_DEPTH) {
            middle = partition(begin, end, bounds, centroids);
        }
        if (middle == begin || middle == end) {
            nodes[nodeIndex].first = begin;
            nodes[nodeIndex].count = count;
            return nodeIndex;
        }
        buildRange(nodes, begin, middle, depth + 1);
        const std::uint32_t second = buildRange(nodes, middle, end, depth + 1);
        nodes[nodeIndex].first = second;
        nodes[nodeIndex].count = 0;
        return nodeIndex;
    }

    // Reorders [begin, end) and returns where the right half starts; begin for a leaf.
    std::uint32_t partition(std::uint32_t begin, std::uint32_t end, const BoundingBox& bounds,
                            const BoundingBox& centroids) {
        const std::uint32_t count = end - begin;
        const Split split = bestSplit(begin, end, centroids);
        const double leafCost = packetTests(count);
        const double area = halfArea(bounds);
        const bool splitPays =
            split.axis >= 0 && (area <= 0.0 || TRAVERSAL_COST + split.cost / area < leafCost);
        if (split.axis >= 0 && (splitPays || count > MAX_LEAF_SIZE)) {
            const auto first = items_.begin() + begin;
            const auto last = items_.begin() + end;
            const auto middle = std::partition(first, last, [&split](const BuildItem& item) {
                return component(item.centroid, split.axis) < split.position;
            });
            const auto result = static_cast<std::uint32_t>(middle - items_.begin());
            if (result != begin && result != end) {
                return result;
            }
        }
        if (count > MAX_LEAF_SIZE) {
            return medianSplit(begin, end, centroids);
        }
        return begin;
    }

    // All centres in one spot (or a split that would leave a side empty): halve by order.
    std::uint32_t medianSplit(std::uint32_t begin, std::uint32_t end,
                              const BoundingBox& centroids) {
        const Vector3 extent = centroids.upper - centroids.lower;
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0
                         : extent.y >= extent.z                       ? 1
                                                                      : 2;
        const std::uint32_t middle = begin + (end - begin) / 2;
        std::nth_element(items_.begin() + begin, items_.begin() + middle, items_.begin() + end,
                         [axis](const BuildItem& a, const BuildItem& b) {
                             const double ca = component(a.centroid, axis);
                             const double cb = component(b.centroid, axis);
                             return ca < cb || (ca == cb && a.index < b.index);
                         });
        return middle;
    }

    Split bestSplit(std::uint32_t begin, std::uint32_t end, const BoundingBox& centroids) const {
        Split best;
        for (int axis = 0; axis < 3; ++axis) {
            const double low = component(centroids.lower, axis);
            const double high = component(centroids.upper, axis);
            if (!(high > low)) {
                continue;
            }
            std::array<Bin, BIN_COUNT> bins{};
            const double scale = BIN_COUNT / (high - low);
            for (std::uint32_t i = begin; i < end; ++i) {
                Bin& bin = bins[binOf(component(items_[i].centroid, axis), low, scale)];
                include(bin.box, items_[i].box);
                ++bin.count;
            }
            // Sweep from the right, then from the left, to cost every bin boundary.
            std::array<double, BIN_COUNT> rightCost{};
            BoundingBox right;
            std::uint32_t rightCount = 0;
            for (int b = BIN_COUNT - 1; b > 0; --b) {
                include(right, bins[b].box);
                rightCount += bins[b].count;
                rightCost[b] = halfArea(right) * packetTests(rightCount);
            }
            BoundingBox left;
            std::uint32_t leftCount = 0;
            for (int b = 0; b < BIN_COUNT - 1; ++b) {
                include(left, bins[b].box);
                leftCount += bins[b].count;
                if (leftCount == 0 || leftCount == end - begin) {
                    continue;
                }
                const double cost = halfArea(left) * packetTests(leftCount) + rightCost[b + 1];
                if (best.axis < 0 || cost < best.cost) {
                    best = {axis, low + (b + 1) / scale, cost};
                }
            }
        }
        return best;
    }

    // Clamped before the conversion: centres a few subnormals apart give an infinite
    // scale, and then a NaN or infinite position, which no int can hold.
    static int binOf(double value, double low, double scale) {
        const double position = (value - low) * scale;
        if (!(position > 0.0)) {
            return 0;
        }
        if (position >= BIN_COUNT - 1) {
            return BIN_COUNT - 1;
        }
        return static_cast<int>(position);
    }
};

// Testing every object, in units of a sphere test (which mostly ends at its
// discriminant); from about nine of them on, the flat list's set-up pays.
constexpr double SCAN_COST_LIMIT = 9.0;

bool scanIsCheaper(const ShapeStore& shapes) {
    double cost = 0.0;
    for (std::uint32_t i = 0; i < shapes.size() && cost < SCAN_COST_LIMIT; ++i) {
        const ShapeRef r = shapes.ref(i);
        switch (r.kind) {
        case ObjectKind::Sphere:
        case ObjectKind::Ellipsoid:
            cost += 1.0;
            break;
        case ObjectKind::Polygon: {
            const std::size_t fan = shapes.polygonVertices(r.index).size();
            cost += 3.0 * static_cast<double>(fan > 3 ? fan - 2 : 1);
            break;
        }
        case ObjectKind::Box:
        case ObjectKind::Octahedron:
            cost += 3.0;
            break;
        }
    }
    return cost < SCAN_COST_LIMIT;
}

// In list order, so that equally near objects are offered as the scan meets them.
void fillFlatBounds(FlatBounds& flat, const std::vector<BuildItem>& items) {
    flat.count = static_cast<std::uint32_t>(items.size());
    for (std::uint32_t i = 0; i < flat.count; ++i) {
        const BuildItem& item = items[i];
        include(flat.all, item.box);
        storeBoxLane(flat, i, item.box);
        flat.slack = std::max(flat.slack, item.slack);
        flat.index[i] = item.index;
    }
}

// Room for the most the collapse can make: reserved pages that stay unused are never
// touched, while growing by doubling would hold two copies at once.
void reserveWide(Bvh& bvh, const std::vector<BvhNode>& nodes) {
    const auto leaves = static_cast<std::size_t>(std::count_if(
        nodes.begin(), nodes.end(), [](const BvhNode& node) { return node.count > 0; }));
    bvh.wide.reserve(nodes.size() - leaves + 1);
    bvh.spherePackets.reserve(leaves);
}

bool isTriangle(const ShapeStore& shapes, std::uint32_t i) {
    const ShapeRef r = shapes.ref(i);
    return r.kind == ObjectKind::Polygon && shapes.polygonVertices(r.index).size() == 3;
}

// An unused lane holds a point at +infinity (as floats: rounding outward would stop at
// the largest float). Every slab parameter there is an infinity, never NaN, the
// inverses being finite and nonzero, and the node test gives the lane an infinite
// bound: the search needs no test of its own for unused lanes.
void makeUnreachable(WideNode& node, std::uint32_t lane) {
    constexpr float far = std::numeric_limits<float>::infinity();
    node.lowerX[lane] = node.lowerY[lane] = node.lowerZ[lane] = far;
    node.upperX[lane] = node.upperY[lane] = node.upperZ[lane] = far;
    node.slack[lane] = 0.0F;
}

// Gathers the binary tree into nodes of up to four children: a node's two children,
// then repeatedly the largest interior child replaced by its own two.
class WideBuilder {
public:
    WideBuilder(const ShapeStore& shapes, const std::vector<BvhNode>& nodes, Bvh& bvh)
        : shapes_(shapes), nodes_(nodes), bvh_(bvh) {}

    std::uint32_t build(std::uint32_t binary) {
        const std::uint32_t index = static_cast<std::uint32_t>(bvh_.wide.size());
        bvh_.wide.emplace_back();
        WideNode wide;
        ExactWideBounds exact;
        std::uint32_t children = 0;
        const std::array<std::uint32_t, WIDE_NODE_WIDTH> lanes = gather(binary, children);
        for (std::uint32_t i = 0; i < children; ++i) {
            const BvhNode& node = nodes_[lanes[i]];
            storeBoxLane(exact, i, node.bounds);
            exact.slack[i] = node.slack;
        }
        storeRoundedOutward(exact, wide);
        for (std::uint32_t i = children; i < WIDE_NODE_WIDTH; ++i) {
            makeUnreachable(wide, i);
        }
        for (std::uint32_t i = 0; i < children; ++i) {
            const BvhNode& node = nodes_[lanes[i]];
            if (node.count > 0) {
                wide.child[i] = LEAF_CHILD;
                wide.record[i] = leaf(node);
            } else {
                wide.child[i] = build(lanes[i]);
                const std::size_t subtree = bvh_.wide.size() - wide.child[i];
                wide.record[i].subtreeNodes = static_cast<std::uint16_t>(
                    std::min<std::size_t>(subtree, std::numeric_limits<std::uint16_t>::max()));
            }
        }
        bvh_.wide[index] = wide;
        return index;
    }

private:
    const ShapeStore& shapes_;
    const std::vector<BvhNode>& nodes_;
    Bvh& bvh_;
    std::vector<std::uint32_t> leafScratch_; // packLeaf's copy of a leaf, reused

    std::array<std::uint32_t, WIDE_NODE_WIDTH> gather(std::uint32_t binary,
                                                      std::uint32_t& count) const {
        std::array<std::uint32_t, WIDE_NODE_WIDTH> lanes{binary};
        count = 1;
        while (count < WIDE_NODE_WIDTH) {
            int widest = -1;
            double widestArea = -1.0;
            for (std::uint32_t i = 0; i < count; ++i) {
                const BvhNode& node = nodes_[lanes[i]];
                if (node.count == 0 && halfArea(node.bounds) > widestArea) {
                    widest = static_cast<int>(i);
                    widestArea = halfArea(node.bounds);
                }
            }
            if (widest < 0) {
                break;
            }
            const std::uint32_t parent = lanes[widest];
            for (std::uint32_t j = count; j > static_cast<std::uint32_t>(widest) + 1; --j) {
                lanes[j] = lanes[j - 1];
            }
            lanes[widest] = parent + 1;
            lanes[widest + 1] = nodes_[parent].first;
            ++count;
        }
        return lanes;
    }

    ChildRecord leaf(const BvhNode& node) {
        ChildRecord record;
        record.first = node.first;
        record.count = node.count;
        packLeaf(record);
        return record;
    }

    // Orders the leaf's objects triangles first, then spheres, then the rest, and packs
    // up to four of each of the first two kinds when there are at least two. The order
    // within a leaf does not change the answer, which takes the earliest of equals.
    void packLeaf(ChildRecord& leaf) {
        const std::uint32_t first = leaf.first;
        const std::uint32_t count = leaf.count;
        // Three stable passes through a reused copy: std::stable_partition's temporary
        // buffer is released in a way AddressSanitizer reports (clang with libstdc++ 12).
        const auto begin = bvh_.objectOrder.begin() + first;
        const auto end = begin + count;
        const auto rank = [this](std::uint32_t i) {
            return isTriangle(shapes_, i) ? 0 : shapes_.kindAt(i) == ObjectKind::Sphere ? 1 : 2;
        };
        leafScratch_.assign(begin, end);
        auto out = begin;
        std::array<decltype(out), 2> rankEnds{};
        for (int wanted = 0; wanted < 3; ++wanted) {
            for (const std::uint32_t i : leafScratch_) {
                if (rank(i) == wanted) {
                    *out++ = i;
                }
            }
            if (wanted < 2) {
                rankEnds[static_cast<std::size_t>(wanted)] = out;
            }
        }
        const auto trianglesEnd = rankEnds[0];
        const auto spheresEnd = rankEnds[1];
        const auto triangleCount = static_cast<std::uint32_t>(trianglesEnd - begin);
        const auto sphereCount = static_cast<std::uint32_t>(spheresEnd - trianglesEnd);
        if (triangleCount >= 2) {
            leaf.triangles = static_cast<std::uint16_t>(std::min(triangleCount, WIDE_NODE_WIDTH));
            packTriangles(first, leaf.triangles, leaf.triangleVertex);
        }
        // The sphere packet follows the triangles only when they are all packed.
        if (sphereCount >= 2 && (triangleCount == 0 || leaf.triangles > 0) &&
            triangleCount <= WIDE_NODE_WIDTH) {
            leaf.spheres =
                packSpheres(first + triangleCount, std::min(sphereCount, WIDE_NODE_WIDTH));
        }
    }

    void packTriangles(std::uint32_t first, std::uint32_t count,
                       ChildRecord::Indices& triangleVertex) const {
        for (std::uint32_t lane = 0; lane < count; ++lane) {
            const std::uint32_t object = bvh_.objectOrder[first + lane];
            triangleVertex[lane] = shapes_.polygonSpan(shapes_.ref(object).index).first;
        }
        // Unused lanes read the first triangle again: a valid place, a result never kept.
        for (std::uint32_t lane = count; lane < WIDE_NODE_WIDTH; ++lane) {
            triangleVertex[lane] = triangleVertex[0];
        }
    }

    std::uint32_t packSpheres(std::uint32_t first, std::uint32_t count) {
        SpherePacket packet;
        packet.count = count;
        for (std::uint32_t lane = 0; lane < count; ++lane) {
            const std::uint32_t object = bvh_.objectOrder[first + lane];
            const SphereGeometry& sphere = shapes_.sphere(shapes_.ref(object).index);
            packet.cx[lane] = sphere.centre.x;
            packet.cy[lane] = sphere.centre.y;
            packet.cz[lane] = sphere.centre.z;
            packet.radius[lane] = sphere.radius;
            packet.index[lane] = object;
        }
        bvh_.spherePackets.push_back(packet);
        return static_cast<std::uint32_t>(bvh_.spherePackets.size() - 1);
    }
};

// What the search reads: the wide nodes, the packed triangles' vertices and the sphere packets.
std::size_t searchedBytes(const Bvh& bvh) {
    std::size_t triangles = 0;
    for (const WideNode& node : bvh.wide) {
        for (std::uint32_t lane = 0; lane < WIDE_NODE_WIDTH; ++lane) {
            triangles += node.child[lane] == LEAF_CHILD ? node.record[lane].triangles : 0;
        }
    }
    return bvh.wide.size() * sizeof(WideNode) + triangles * 3 * sizeof(Vector3) +
           bvh.spherePackets.size() * sizeof(SpherePacket);
}

} // namespace

Bvh buildBvh(ShapeStore& shapes) {
    Bvh bvh;
    bvh.objectCount = static_cast<std::uint32_t>(shapes.size());
    std::vector<BuildItem> items;
    items.reserve(shapes.size());
    for (std::uint32_t i = 0; i < shapes.size(); ++i) {
        const ObjectBounds bounds = objectBounds(shapes, i);
        switch (bounds.reach) {
        case Reach::Never:
            break; // its test reports no hit, so it can never be the nearest
        case Reach::Bounded:
            if (bounds.slack <= MAX_SLACK) {
                items.push_back({bounds.box, centre(bounds.box), bounds.slack, i});
                break;
            }
            [[fallthrough]];
        case Reach::Unbounded:
            bvh.alwaysTested.push_back(i);
            break;
        }
    }
    if (items.size() <= FLAT_BOUNDS_LIMIT) {
        fillFlatBounds(bvh.flat, items);
    }
    if (!items.empty()) {
        std::vector<BvhNode> nodes;
        Builder(items).build(bvh, nodes);
        // The nodes hold all that the wide tree needs: the items go before it is made,
        // so that the two never take memory together.
        std::vector<BuildItem>().swap(items);
        bvh.bounds = nodes[0].bounds;
        // A leaf's triangles then lie side by side, and its neighbours' next to them.
        shapes.arrangePolygonVertices(bvh.objectOrder);
        reserveWide(bvh, nodes);
        WideBuilder(shapes, nodes, bvh).build(0);
    }
    bvh.scanIsCheaper = scanIsCheaper(shapes);
    bvh.fetchAhead = searchedBytes(bvh) > FETCH_AHEAD_BYTES;
    bvh.built = true;
    return bvh;
}

} // namespace rt
