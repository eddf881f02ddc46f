// Picking with the scene's own nearest-hit search along the cursor's ray, and the
// lookups in the loader's list of record places, which is in text order.
#include "scene/object_picking.h"

#include <algorithm>
#include <atomic>

#include "scene/scene_search.h"

namespace rt {

std::optional<std::size_t> objectUnderCursor(const Scene& scene, const Camera& camera, int width,
                                             int height, double x, double y) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const std::atomic<bool> neverStop{false};
    Ray ray = makeRay(eyePoint(camera), primaryRayDirection(camera, width, height, x, y));
    if (!findNearestHit(scene, neverStop, ray)) {
        return std::nullopt;
    }
    return ray.objectIndex;
}

const RecordPlace* objectRecord(const std::vector<RecordPlace>& records, std::size_t objectIndex) {
    for (const RecordPlace& record : records) {
        if (isObjectRecord(record.kind) && record.index == objectIndex) {
            return &record;
        }
    }
    return nullptr;
}

const RecordPlace* recordAtOffset(const std::vector<RecordPlace>& records, std::int64_t offset) {
    const auto after = std::upper_bound(
        records.begin(), records.end(), offset,
        [](std::int64_t at, const RecordPlace& record) { return at < record.startOffset; });
    if (after == records.begin()) {
        return nullptr;
    }
    const RecordPlace& record = *(after - 1);
    return offset <= record.endOffset ? &record : nullptr;
}

} // namespace rt
