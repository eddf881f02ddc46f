// libFuzzer target: any bytes as a PLY file. Reading ends in a Mesh or a
// ModelError, never a crash, a hang or a leak, whatever the header promises;
// the import then writes a scene that reads back exactly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model_fuzz.h"
#include "models/ply_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    rt::ModelWarnings warnings;
    rt::Mesh mesh;
    try {
        mesh = rt::readPly(bytes, "fuzz.ply", warnings);
    } catch (const rt::ModelError&) {
        return 0;
    }
    rt::test::importAndReadBack(mesh, "fuzz.ply");
    return 0;
}
