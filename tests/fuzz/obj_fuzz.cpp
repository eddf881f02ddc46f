// libFuzzer target: any bytes as an OBJ file whose material libraries, whatever
// their names, hold the same bytes. Reading ends in a Mesh or a ModelError, never
// a crash, a hang or a leak; the import then writes a scene that reads back exactly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model_fuzz.h"
#include "models/obj_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const rt::MaterialLibraryLoader library = [&bytes](const std::string&, std::string&) {
        return std::optional<std::string>(bytes);
    };
    rt::ModelWarnings warnings;
    rt::Mesh mesh;
    try {
        mesh = rt::readObj(bytes, "fuzz.obj", library, warnings);
    } catch (const rt::ModelError&) {
        return 0;
    }
    rt::test::importAndReadBack(mesh, "fuzz.obj");
    return 0;
}
