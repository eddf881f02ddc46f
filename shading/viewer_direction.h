// ViewerDirection: the unit direction from a shaded point back to its viewer,
// shared by all the lights of the point and worked out only once highlights need it.
#pragma once

#include <optional>

#include "shading/render_options.h"
#include "shading/surface_point.h"

namespace rt {

// The highlight flag is read on every request, as lightTerm reads it for every
// light: a highlight switched on while the loop runs shows from the next light on.
class ViewerDirection {
public:
    ViewerDirection(const RenderOptions& options, const SurfacePoint& point)
        : options_(options), point_(point) {}

    // The unit direction while highlights are on (or once they have been); else zero.
    Vector3 get() {
        if (!direction_ && options_.specular) {
            direction_ = normalize(point_.viewer - point_.position);
        }
        return direction_.value_or(Vector3{});
    }

private:
    const RenderOptions& options_;
    const SurfacePoint& point_;
    std::optional<Vector3> direction_;
};

} // namespace rt
