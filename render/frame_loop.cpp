// Fitting the picture to the camera's aspect ratio.
#include "render/frame_loop.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace rt {

namespace {

// Truncation toward zero that is defined for every double: NaN and values outside
// the int range give INT_MIN, which no loop over pixels runs for.
int truncateToInt(double value) {
    if (!(value > static_cast<double>(INT_MIN) - 1.0 &&
          value < static_cast<double>(INT_MAX) + 1.0)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

} // namespace

PictureSize fitPicture(int clientWidth, int clientHeight, double aspectRatio) {
    PictureSize size{clientWidth, clientHeight};
    if (aspectRatio > static_cast<double>(clientWidth) / static_cast<double>(clientHeight)) {
        size.height = truncateToInt(clientWidth / aspectRatio);
    } else {
        size.width = truncateToInt(aspectRatio * clientHeight);
    }
    // A negative size (from INT_MIN) is no picture at all.
    size.width = std::max(size.width, 0);
    size.height = std::max(size.height, 0);
    return size;
}

} // namespace rt
