// A mesh's faces cut into Polygon corners in the scene's axes, for any run of
// faces, so that the import can measure and write them in parts at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "models/face_polygons.h"
#include "models/mesh.h"

namespace rt {

enum class UpAxis { Y, Z };

// The model's own vertex, in the scene's axes.
inline Vector3 upright(Vector3 v, UpAxis up) {
    return up == UpAxis::Z ? Vector3{v.x, v.z, -v.y} : v;
}

struct FaceCounts {
    std::uint64_t triangulated = 0;
    std::uint64_t dropped = 0;
};

// Cuts faces [first, last) into polygons and hands each to `keep` with its
// face's index; a polygon as long as its face is the face itself, its corners
// those of the face's indices in order. Counts what happened to the faces.
template <typename Keep>
FaceCounts cutFaces(const Mesh& mesh, UpAxis up, std::size_t first, std::size_t last, Keep keep) {
    FaceCounts counts;
    std::vector<Vector3> corners;
    std::vector<Vector3> scratch;
    std::uint32_t faceIndex = 0;
    const PolygonSink sink = [&](std::span<const Vector3> polygon) { keep(polygon, faceIndex); };
    for (std::size_t f = first; f < last; ++f) {
        const MeshFace& face = mesh.faces[f];
        faceIndex = static_cast<std::uint32_t>(f);
        if (face.count == 3) {
            // Most faces: a triangle of three distinct corners is kept as it is
            // or dropped, exactly as facePolygons would, without its copies.
            const std::uint32_t* index = &mesh.indices[face.firstIndex];
            const Vector3 triangle[3] = {upright(mesh.positions[index[0]], up),
                                         upright(mesh.positions[index[1]], up),
                                         upright(mesh.positions[index[2]], up)};
            if (!(triangle[0] == triangle[1]) && !(triangle[1] == triangle[2]) &&
                !(triangle[2] == triangle[0])) {
                if (isDegenerateTriangle(triangle[0], triangle[1], triangle[2])) {
                    ++counts.dropped;
                } else {
                    keep(std::span<const Vector3>(triangle), faceIndex);
                }
                continue;
            }
        }
        corners.clear();
        for (std::uint32_t k = 0; k < face.count; ++k) {
            corners.push_back(upright(mesh.positions[mesh.indices[face.firstIndex + k]], up));
        }
        switch (facePolygons(corners, sink, scratch)) {
        case FaceOutcome::Kept:
            break;
        case FaceOutcome::Triangulated:
            ++counts.triangulated;
            break;
        case FaceOutcome::Dropped:
            ++counts.dropped;
            break;
        }
    }
    return counts;
}

// The threads a large model's import uses: one per core, at most eight (each
// holds a few chunks of text, and the file takes the text at one pace anyway).
inline unsigned importThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Runs work(part) for every part in [0, parts), the first on the calling thread
// and each other on a thread of its own; an exception of any part is rethrown.
template <typename Work> void runParts(unsigned parts, Work work) {
    std::vector<std::exception_ptr> failures(parts);
    const auto guarded = [&](unsigned part) {
        try {
            work(part);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back(guarded, part);
        } catch (const std::system_error&) {
            guarded(part); // no thread to be had: the part is done here
        }
    }
    guarded(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

// Part `part` of `parts` nearly equal parts of [0, count).
inline std::size_t partStart(std::size_t count, unsigned part, unsigned parts) {
    return count / parts * part + std::min<std::size_t>(part, count % parts);
}

} // namespace rt
