// raytracer-make-scenes: writes the benchmark scenes as scene files (NAME.txt)
// and as POV-Ray scenes (NAME.pov) into a folder.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_scenes.h"
#include "bench/scene_text.h"

namespace {

const char* const USAGE =
    "usage: raytracer-make-scenes FOLDER [NAME...]\n"
    "  NAME is classic, room, spheres-N, triangles-N or torus-N (N objects);\n"
    "  by default classic room spheres-4096 triangles-256 triangles-65536\n";

// `write` fills the stream; closing before the check flushes it, so a failed final write is
// reported too. A failure prints a message and returns false, and a success prints the path on
// standard output.
bool writeFile(const std::filesystem::path& path, const auto& write) {
    std::ofstream out(path);
    write(out);
    out.close();
    if (!out) {
        std::cerr << "raytracer-make-scenes: cannot write " << path.string() << "\n";
        return false;
    }
    std::cout << path.string() << "\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // `--help` shows the usage and exits 0; a missing folder exits 2.
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::cerr << USAGE;
        return argc < 2 ? 2 : 0;
    }
    const std::filesystem::path folder = argv[1];
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty()) {
        names = {"classic", "room", "spheres-4096", "triangles-256", "triangles-65536"};
    }
    std::error_code error;
    // Any error from creating the folder is ignored here; a folder that cannot be made shows up as
    // the first failing `writeFile`.
    std::filesystem::create_directories(folder, error);
    for (const std::string& name : names) {
        const auto scene = rt::bench::sceneByName(name);
        // An unknown name stops the program with status 2, and scenes named before it stay
        // written.
        if (!scene) {
            std::cerr << "raytracer-make-scenes: unknown scene " << name << "\n" << USAGE;
            return 2;
        }
        const std::string title = "Benchmark scene " + name + ", written by raytracer-make-scenes";
        // The `&&` writes the .pov file only after the .txt file succeeded; the first failure ends
        // the program with status 1.
        const bool written =
            writeFile(folder / (name + ".txt"),
                      [&](std::ostream& out) { rt::bench::writeSceneText(out, *scene, title); }) &&
            writeFile(folder / (name + ".pov"),
                      [&](std::ostream& out) { rt::bench::writePovray(out, *scene, title); });
        if (!written) {
            return 1;
        }
    }
    return 0;
}
