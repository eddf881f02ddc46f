// Speed of the scene file reader in MB/s: the buffered reader against the former
// formatted stream extraction, from memory and from a file of about 150 MB.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/bench_scenes.h"
#include "bench/scene_text.h"
#include "geometry/accelerator.h"
#include "scene/scene_loader.h"
#include "scene/stream_extraction_reader.h"

namespace {

// Caches the text of only one scene size at a time: a call with another count rebuilds it into the
// same string, so `sceneText(65536)` followed by `sceneText(655360)` leaves both returned
// references showing the larger scene.
const std::string& sceneText(std::uint32_t triangles) {
    static std::string text;
    static std::uint32_t written = 0;
    if (written != triangles) {
        std::ostringstream out;
        rt::bench::writeSceneText(out, rt::bench::trianglesScene(triangles), "loader benchmark");
        text = out.str();
        written = triangles;
    }
    return text;
}

// The large file, written once and removed when the program ends.
class LargeSceneFile {
public:
    // The file is written on the first call and shared by every later one; being a function-local
    // static, it is destroyed at program exit, which runs the destructor and removes the file.
    static const std::filesystem::path& path() {
        static LargeSceneFile file;
        return file.path_;
    }
    ~LargeSceneFile() { std::filesystem::remove(path_); }

private:
    // The process id in the name keeps two runs at once apart; writing goes through `sceneText`,
    // so afterwards the cached text is the 655360-triangle scene.
    LargeSceneFile()
        : path_(std::filesystem::temp_directory_path() /
                ("raytracer_loader_bench_" + std::to_string(getpid()) + ".txt")) {
        std::ofstream(path_, std::ios::binary) << sceneText(655360);
    }
    std::filesystem::path path_;
};

// The reader is a template argument, so each registration below gets its own instantiation; both
// readers share this signature.
template <rt::LoadReport (*Read)(std::istream&, rt::Scene&)>
void BM_ReadFromMemory(benchmark::State& state) {
    const std::string& text = sceneText(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        // The stream's copy of the text and the empty scene are made with timing paused, so only
        // the reading itself is timed.
        state.PauseTiming();
        std::istringstream input(text);
        rt::Scene scene;
        state.ResumeTiming();
        const rt::LoadReport report = Read(input, scene);
        // A load that is not clean marks the run as failed instead of posting a speed for it.
        if (!report.clean()) {
            state.SkipWithError("the scene did not load cleanly");
        }
        benchmark::DoNotOptimize(&scene.shapes);
    }
    // Each iteration reads the whole text once, so its size per iteration gives the MB/s figure.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

// The hierarchy build, which every load ends with, on its own.
void BM_BuildAcceleratorAlone(benchmark::State& state) {
    // The scene is read once, outside the loop; every iteration builds the hierarchy again over
    // the same shapes.
    std::istringstream input(sceneText(static_cast<std::uint32_t>(state.range(0))));
    rt::Scene scene;
    rt::readScene(input, scene);
    for (auto _ : state) {
        rt::buildAccelerator(scene);
    }
}

// Adapts the stream-extraction reader to the path-taking signature of `loadSceneFile`, so
// `BM_LoadLargeFile` can take either.
rt::LoadReport readFileByStreamExtraction(const std::filesystem::path& path, rt::Scene& scene) {
    std::ifstream file(path, std::ios::binary);
    return rt::readSceneByStreamExtraction(file, scene);
}

template <rt::LoadReport (*Load)(const std::filesystem::path&, rt::Scene&)>
void BM_LoadLargeFile(benchmark::State& state) {
    const std::filesystem::path& path = LargeSceneFile::path();
    for (auto _ : state) {
        rt::Scene scene;
        const rt::LoadReport report = Load(path, scene);
        if (!report.clean()) {
            state.SkipWithError("the scene did not load cleanly");
        }
        benchmark::DoNotOptimize(&scene.shapes);
        state.PauseTiming(); // freeing the scene is no part of loading it
        // Assigning an empty scene frees the loaded one here, while timing is paused, instead of
        // at the end of the loop body.
        scene = rt::Scene{};
        state.ResumeTiming();
    }
    // The file's size, read once after the loop, gives the bytes processed per iteration.
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

} // namespace

BENCHMARK(BM_ReadFromMemory<rt::readScene>)
    ->Name("ReadScene/buffered")
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFromMemory<rt::readSceneByStreamExtraction>)
    ->Name("ReadScene/stream_extraction")
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAcceleratorAlone)->Arg(65536)->Arg(655360)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargeFile<rt::loadSceneFile>)
    ->Name("LoadSceneFile/buffered")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargeFile<readFileByStreamExtraction>)
    ->Name("LoadSceneFile/stream_extraction")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
