// Faces to polygons. The renderer cuts a polygon into a fan around its first
// corner, which covers a convex planar face exactly; anything else is cut here.
#include "models/face_polygons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rt {

namespace {

bool isZero(Vector3 v) {
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

// Newell's normal: its length is twice the area for a planar face.
Vector3 newellNormal(std::span<const Vector3> p) {
    Vector3 n;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vector3 a = p[i];
        const Vector3 b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

bool isPlanar(std::span<const Vector3> p, Vector3 normal) {
    const Vector3 unit = normalize(normal);
    Vector3 mean;
    double longestEdge = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        mean += p[i];
        longestEdge = std::max(longestEdge, length(p[(i + 1) % p.size()] - p[i]));
    }
    mean = mean / static_cast<double>(p.size());
    return std::all_of(p.begin(), p.end(), [&](Vector3 v) {
        return std::abs(dot(v - mean, unit)) <= PLANARITY_TOLERANCE * longestEdge;
    });
}

// Every corner turns the same way, and the turns add up to one full turn (a
// star whose corners all turn the same way winds twice).
bool isConvex(std::span<const Vector3> p, Vector3 normal) {
    const Vector3 unit = normalize(normal);
    double turning = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vector3 in = p[i] - p[(i + p.size() - 1) % p.size()];
        const Vector3 out = p[(i + 1) % p.size()] - p[i];
        const double turn = dot(cross(in, out), unit);
        if (!(turn > 0.0)) {
            return false;
        }
        turning += std::atan2(turn, dot(in, out));
    }
    return std::abs(turning - 2.0 * std::numbers::pi) < 1e-6;
}

struct Point2 {
    double u, v;
};

double cross2(Point2 a, Point2 b, Point2 c) {
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

bool insideTriangle(Point2 p, Point2 a, Point2 b, Point2 c) {
    return cross2(a, b, p) >= 0.0 && cross2(b, c, p) >= 0.0 && cross2(c, a, p) >= 0.0;
}

// The corners seen along the normal's largest axis, turned so that the face runs
// counter-clockwise.
std::vector<Point2> projected(std::span<const Vector3> p, Vector3 normal) {
    const double ax = std::abs(normal.x), ay = std::abs(normal.y), az = std::abs(normal.z);
    std::vector<Point2> flat(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (az >= ax && az >= ay) {
            flat[i] = {p[i].x, normal.z >= 0 ? p[i].y : -p[i].y};
        } else if (ax >= ay) {
            flat[i] = {p[i].y, normal.x >= 0 ? p[i].z : -p[i].z};
        } else {
            flat[i] = {p[i].z, normal.y >= 0 ? p[i].x : -p[i].x};
        }
    }
    return flat;
}

// Emits the triangle unless the renderer could never hit it.
bool emitTriangle(Vector3 a, Vector3 b, Vector3 c, const PolygonSink& emit) {
    if (isDegenerateTriangle(a, b, c)) {
        return false;
    }
    const Vector3 corners[3] = {a, b, c};
    emit(corners);
    return true;
}

bool fan(std::span<const Vector3> p, const PolygonSink& emit) {
    bool any = false;
    for (std::size_t i = 2; i < p.size(); ++i) {
        any = emitTriangle(p[0], p[i - 1], p[i], emit) || any;
    }
    return any;
}

bool isEar(const std::vector<Point2>& flat, const std::vector<std::size_t>& ring, std::size_t i) {
    const std::size_t n = ring.size();
    const Point2 a = flat[ring[(i + n - 1) % n]];
    const Point2 b = flat[ring[i]];
    const Point2 c = flat[ring[(i + 1) % n]];
    if (!(cross2(a, b, c) > 0.0)) {
        return false;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const Point2 q = flat[ring[k]];
        const bool corner =
            (q.u == a.u && q.v == a.v) || (q.u == b.u && q.v == b.v) || (q.u == c.u && q.v == c.v);
        if (!corner && insideTriangle(q, a, b, c)) {
            return false;
        }
    }
    return true;
}

// Ear clipping. A face that crosses itself may have no ear left: then a corner
// is cut off anyway, so that the cutting always ends.
bool clipEars(std::span<const Vector3> p, Vector3 normal, const PolygonSink& emit) {
    const std::vector<Point2> flat = projected(p, normal);
    std::vector<std::size_t> ring(p.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        ring[i] = i;
    }
    bool any = false;
    std::size_t start = 0;
    while (ring.size() > 3) {
        const std::size_t n = ring.size();
        std::size_t ear = n;
        for (std::size_t step = 0; step < n && ear == n; ++step) {
            if (isEar(flat, ring, (start + step) % n)) {
                ear = (start + step) % n;
            }
        }
        if (ear == n) {
            ear = start % n;
        }
        any =
            emitTriangle(p[ring[(ear + n - 1) % n]], p[ring[ear]], p[ring[(ear + 1) % n]], emit) ||
            any;
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(ear));
        start = ear == 0 ? 0 : ear - 1;
    }
    return emitTriangle(p[ring[0]], p[ring[1]], p[ring[2]], emit) || any;
}

} // namespace

FaceOutcome facePolygons(std::span<const Vector3> corners, const PolygonSink& emit,
                         std::vector<Vector3>& scratch) {
    scratch.clear();
    for (const Vector3& corner : corners) {
        if (scratch.empty() || !(scratch.back() == corner)) {
            scratch.push_back(corner);
        }
    }
    while (scratch.size() > 1 && scratch.back() == scratch.front()) {
        scratch.pop_back();
    }
    const std::span<const Vector3> p = scratch;
    if (p.size() < 3) {
        return FaceOutcome::Dropped;
    }
    if (p.size() == 3) {
        return emitTriangle(p[0], p[1], p[2], emit) ? FaceOutcome::Kept : FaceOutcome::Dropped;
    }
    const Vector3 normal = newellNormal(p);
    // A face whose parts cancel (a bow tie) has no side to look at it from: it
    // is cut as the renderer's own fan would cut it.
    const bool oriented = isFinite(normal) && !isZero(normal);
    if (oriented && isPlanar(p, normal) && isConvex(p, normal)) {
        emit(p);
        return FaceOutcome::Kept;
    }
    const bool any =
        oriented && p.size() <= MAX_EAR_CLIPPED_CORNERS ? clipEars(p, normal, emit) : fan(p, emit);
    return any ? FaceOutcome::Triangulated : FaceOutcome::Dropped;
}

} // namespace rt
