// The nearest-hit search: the plain scan of every object in list order, and the
// same answer through the hierarchy by the kernels of the processor's vector unit.
#include "geometry/nearest_hit.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "geometry/search_kernels.h"
#include "geometry/stored_intersection.h"

namespace rt {

// Dereferences the get_if result directly, so kindOf must name the alternative the variant
// actually holds.
double intersectShape(Ray& ray, const Shape& shape) {
    switch (kindOf(shape)) {
    case ObjectKind::Sphere:
        return intersectSphere(ray, *std::get_if<SphereGeometry>(&shape));
    case ObjectKind::Box:
        return intersectBox(ray, *std::get_if<BoxGeometry>(&shape));
    case ObjectKind::Polygon:
        return intersectPolygon(ray, *std::get_if<PolygonGeometry>(&shape));
    case ObjectKind::Ellipsoid:
        return intersectEllipsoid(ray, *std::get_if<EllipsoidGeometry>(&shape));
    case ObjectKind::Octahedron:
        return intersectOctahedron(ray, *std::get_if<OctahedronGeometry>(&shape));
    }
    // Reached only for a kind outside the switch, which then counts as a miss.
    return NO_HIT_DISTANCE;
}

// Dispatches on the store's reference to object i; polygons are tested from their vertex span in
// the store.
double intersectShape(Ray& ray, const ShapeStore& shapes, std::uint32_t i) {
    const ShapeRef r = shapes.ref(i);
    switch (r.kind) {
    case ObjectKind::Sphere:
        return intersectSphere(ray, shapes.sphere(r.index));
    case ObjectKind::Box:
        return intersectBox(ray, shapes.box(r.index));
    case ObjectKind::Polygon:
        return intersectPolygonVertices(ray, shapes.polygonVertices(r.index));
    case ObjectKind::Ellipsoid:
        return intersectEllipsoid(ray, shapes.ellipsoid(r.index));
    case ObjectKind::Octahedron:
        return intersectOctahedron(ray, shapes.octahedron(r.index));
    }
    return NO_HIT_DISTANCE;
}

// Starting from NO_HIT_DISTANCE with a strict "<" means a miss never records anything, and among
// equal distances the lowest index wins. The ray's result fields are written only on an
// improvement, so with no hit they stay as they were.
bool findNearestHitLinear(const ShapeStore& shapes, const std::atomic<bool>& stopRequested,
                          Ray& ray) {
    if (stopRequested.load(std::memory_order_relaxed)) {
        return false;
    }
    // Tests write into a private ray so that a farther hit never disturbs the result.
    Ray working = makeRay(ray.origin, ray.direction);
    double nearest = NO_HIT_DISTANCE;
    UnitDirection unit;
    const auto count = static_cast<std::uint32_t>(shapes.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const double d = intersectStored(working, shapes, i, unit);
        if (d < nearest) {
            nearest = d;
            ray.t = working.t;
            ray.hitPoint = working.hitPoint;
            ray.normal = keptNormal(shapes, i, working.normal);
            ray.objectIndex = i;
        }
        // The stop flag is checked after each test, so a requested stop returns whatever nearest
        // hit has been found so far.
        if (stopRequested.load(std::memory_order_relaxed)) {
            break;
        }
    }
    // True only when some test returned a distance below the miss sentinel.
    return nearest < NO_HIT_DISTANCE;
}

// Each kernel object defines these in a namespace named after its instruction set.
namespace baseline {
extern const SearchKernels searchKernels;
}
#if defined(RAYTRACER_HAS_AVX2_KERNELS)
namespace avx2 {
extern const SearchKernels searchKernels;
}
#endif

namespace {

// Slot 0 always holds the baseline kernels, so the list is never empty and front() is always the
// baseline.
struct KernelList {
    std::array<const SearchKernels*, 2> kernels{&baseline::searchKernels};
    std::size_t count = 1;
};

KernelList runnableKernels() {
    KernelList list;
#if defined(RAYTRACER_HAS_AVX2_KERNELS)
    // Initialises the processor feature data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    // AVX2 is appended after the baseline only when the processor supports it, so back() is the
    // widest kernel set that can run.
    if (__builtin_cpu_supports("avx2")) {
        list.kernels[list.count++] = &avx2::searchKernels;
    }
#endif
    return list;
}

const SearchKernels& chooseSearchKernels() {
    // Only the exact value "baseline" forces the baseline; unset or any other value picks back().
    // With one runnable entry both choices are the same.
    const char* forced = std::getenv(VECTOR_UNIT_VARIABLE);
    const std::span<const SearchKernels* const> runnable = runnableSearchKernels();
    const bool baselineForced = forced != nullptr && std::string_view(forced) == "baseline";
    return baselineForced ? *runnable.front() : *runnable.back();
}

} // namespace

std::span<const SearchKernels* const> runnableSearchKernels() {
    // Probed once, on first call; static initialisation is thread-safe, and the span points into
    // this static storage.
    static const KernelList list = runnableKernels();
    return {list.kernels.data(), list.count};
}

const SearchKernels& activeSearchKernels() {
    // Chosen once per process, so later changes to the environment variable have no effect.
    static const SearchKernels& chosen = chooseSearchKernels();
    return chosen;
}

bool findNearestHit(const ShapeStore& shapes, const Bvh& hierarchy,
                    const std::atomic<bool>& stopRequested, Ray& ray) {
    return activeSearchKernels().findNearestHit(shapes, hierarchy, stopRequested, ray);
}

bool nearestHitWithin(const ShapeStore& shapes, const Bvh& hierarchy,
                      const std::atomic<bool>& stopRequested, Ray& ray, double limit) {
    // An index past every list means "no hint": the kernel tries no object ahead of the others.
    std::uint32_t blocker = std::numeric_limits<std::uint32_t>::max();
    return nearestHitWithin(shapes, hierarchy, stopRequested, ray, limit, blocker);
}

bool nearestHitWithin(const ShapeStore& shapes, const Bvh& hierarchy,
                      const std::atomic<bool>& stopRequested, Ray& ray, double limit,
                      std::uint32_t& blocker) {
    // The blocker goes to the kernel as its hint, and the kernel's answer is kept as the return
    // value.
    const bool isBlocked = activeSearchKernels().nearestHitWithin(shapes, hierarchy, stopRequested,
                                                                  ray, limit, blocker);
    // An unblocked ray forgets the blocker, so that a lit stretch of surface does
    // not pay for one needless test per shadow ray.
    blocker = isBlocked ? ray.objectIndex : std::numeric_limits<std::uint32_t>::max();
    return isBlocked;
}

} // namespace rt
