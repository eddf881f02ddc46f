// The steps of raytracer-import in one process, each timed alone on a model file
// held in memory: reading it into a mesh, measuring the mesh, writing the text.
// Usage: model_import_bench MODEL.obj|MODEL.ply [benchmark flags]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "models/model_import.h"
#include "models/ply_reader.h"

namespace {

// `main` sets this before any benchmark runs; `modelBytes` reads it only on its first call.
std::string modelPath;

const std::string& modelBytes() {
    static const std::string bytes = [] {
        std::ifstream file(modelPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    return bytes;
}

bool isPly() {
    return modelPath.ends_with(".ply");
}

rt::Mesh readMesh() {
    rt::ModelWarnings warnings;
    if (isPly()) {
        return rt::readPly(modelBytes(), "model", warnings);
    }
    // A material-library loader that refuses every library, giving "not loaded" as the reason and
    // returning no text, so only the OBJ file itself is read.
    const rt::MaterialLibraryLoader none = [](const std::string&, std::string& why) {
        why = "not loaded";
        return std::optional<std::string>{};
    };
    return rt::readObj(modelBytes(), "model", none, warnings);
}

void BM_Read(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(readMesh());
    }
    // Each iteration reads the whole file once, so its size per iteration gives the bytes
    // processed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * modelBytes().size()));
}

void BM_Prepare(benchmark::State& state) {
    // The mesh is read once, outside the loop; every iteration prepares from the same mesh.
    const rt::Mesh mesh = readMesh();
    for (auto _ : state) {
        benchmark::DoNotOptimize(rt::prepareMesh(mesh, {}, "model"));
    }
}

void BM_Write(benchmark::State& state) {
    const rt::PreparedModel model = rt::prepareMesh(readMesh(), {}, "model");
    std::size_t written = 0;
    for (auto _ : state) {
        // The sink counts the text it receives and returns true to keep writing; `written` grows
        // across every iteration, so it already holds the total bytes for the run.
        rt::SceneWriter writer([&written](std::string_view text) {
            written += text.size();
            return true;
        });
        rt::writePreparedModel(model, {}, "model", writer);
        writer.finish();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(written));
}

// Process CPU time covers all threads, not only the main one.
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    // The model must be the first argument; a leading '-' is taken as a missing model.
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: model_import_bench MODEL.obj|MODEL.ply [benchmark flags]\n");
        return 2;
    }
    modelPath = argv[1];
    // For example, "model_import_bench m.obj --benchmark_filter=Read" reaches the library as argc
    // 2 with the program name followed by the filter flag.
    argv[1] = argv[0]; // the model is not a flag of the benchmark library
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
