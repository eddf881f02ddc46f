// SearchKernels: the hierarchy searches compiled once per instruction set, and the
// set this process uses, chosen once from what the processor offers.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "geometry/bvh.h"
#include "geometry/float_bounds.h"
#include "geometry/ray.h"
#include "geometry/shape_store.h"

namespace rt {

struct SearchKernels {
    const char* name; // the instruction set, as --stats names it
    bool (*findNearestHit)(const ShapeStore&, const Bvh&, const std::atomic<bool>&, Ray&);
    bool (*nearestHitWithin)(const ShapeStore&, const Bvh&, const std::atomic<bool>&, Ray&,
                             double limit, std::uint32_t& blocker);
    // The node test's bound for each child, for a ray suited to the hierarchy inside the
    // box `root`: on a node as stored, and on exact bounds, which tests hold it against.
    void (*childDistanceBounds)(const Ray&, const BoundingBox& root, const WideNode&,
                                std::array<double, WIDE_NODE_WIDTH>&);
    void (*exactChildDistanceBounds)(const Ray&, const BoundingBox& root, const ExactWideBounds&,
                                     std::array<double, WIDE_NODE_WIDTH>&);
};

// This environment variable set to "baseline" keeps the process on the baseline
// kernels whatever the processor offers, so that tests can run both.
inline constexpr const char* VECTOR_UNIT_VARIABLE = "RAYTRACER_VECTOR_UNIT";

// The kernels chosen for this process, decided on the first call: the widest that
// the processor runs, unless the variable above asks for the baseline.
const SearchKernels& activeSearchKernels();

// Every set of kernels that this processor runs, the baseline (plain x86-64) first.
std::span<const SearchKernels* const> runnableSearchKernels();

} // namespace rt
