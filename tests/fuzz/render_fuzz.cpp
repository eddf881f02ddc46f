// libFuzzer target: any bytes as a scene file, rendered at 8 x 8 pixels in every
// mode with hard shadows, so that hostile numbers reach the geometry and shading.
#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "render/frame_loop.h"
#include "scene/scene_loader.h"

namespace {

struct DiscardTarget {
    std::uint32_t checksum = 0;
    void startFrame(int, int) {}
    void setPixel(int, int, std::uint32_t pixel) { checksum ^= pixel; }
    void finishFrame(int, int) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    rt::Scene scene;
    rt::readScene(input, scene);
    rt::RenderOptions options;
    std::atomic<bool> stop{false};
    rt::Random random;
    const rt::RenderContext context{scene, options, stop, random};
    DiscardTarget target;
    for (rt::RenderMode mode : {rt::RenderMode::Preview, rt::RenderMode::Render,
                                rt::RenderMode::Normals, rt::RenderMode::Depth}) {
        rt::renderFrame(context, mode, 8, 8, target);
    }
    return 0;
}
