// libFuzzer target: any bytes as a scene file. The loader must end in its
// defined way (a scene and a report) without a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "scene/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    rt::Scene scene;
    const rt::LoadReport report = rt::readScene(input, scene);
    (void)rt::describe(report);
    return 0;
}
