// What a rigid camera motion keeps: the lengths of the right, down and eye vectors,
// the cosines between each pair, and the aspect ratio; for the motion and window tests.
#pragma once

#include <cstring>
#include <vector>

#include "scene/camera.h"

namespace rt::test {

inline std::vector<double> rigidShapeOf(const Camera& c) {
    const Vector3 vectors[] = {c.right, c.down, c.eyeOffset};
    std::vector<double> shape;
    for (const Vector3& v : vectors) {
        shape.push_back(length(v));
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            shape.push_back(dot(vectors[i], vectors[j]) /
                            (length(vectors[i]) * length(vectors[j])));
        }
    }
    shape.push_back(c.aspectRatio);
    return shape;
}

// Whether two cameras hold the same numbers to the last bit.
inline bool sameBits(const Camera& a, const Camera& b) {
    return std::memcmp(&a, &b, sizeof(Camera)) == 0;
}

} // namespace rt::test
