// libFuzzer target: any bytes as a scene file. The loader must end in its
// defined way (a scene and a report) without a crash, a hang or a leak, build
// exactly what the former stream extraction reader builds, and tell the same
// places from a stream that cannot seek, as a pipe cannot.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "scene/scene_loader.h"
#include "scene/stream_extraction_reader.h"
#include "scene_bits.h"

namespace {

class UnseekableText : public std::streambuf {
public:
    explicit UnseekableText(const std::string& text) : text_(text) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

private:
    std::string text_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream input(text);
    rt::Scene scene;
    const rt::LoadReport report = rt::readScene(input, scene);
    (void)rt::describe(report);

    std::istringstream referenceInput(text);
    rt::Scene referenceScene;
    const rt::LoadReport referenceReport =
        rt::readSceneByStreamExtraction(referenceInput, referenceScene);
    const std::string reports = rt::test::firstDifference(rt::test::reportText(report),
                                                          rt::test::reportText(referenceReport));
    const std::string scenes =
        rt::test::firstDifference(rt::test::sceneBits(scene), rt::test::sceneBits(referenceScene));
    if (!reports.empty() || !scenes.empty()) {
        std::fprintf(stderr, "the readers differ: report %s; scene %s\n", reports.c_str(),
                     scenes.c_str());
        std::abort();
    }

    UnseekableText pipe(text);
    std::istream piped(&pipe);
    rt::Scene pipedScene;
    const std::string pipedReports = rt::test::firstDifference(
        rt::test::reportText(rt::readScene(piped, pipedScene)), rt::test::reportText(report));
    if (!pipedReports.empty()) {
        std::fprintf(stderr, "an unseekable stream reports otherwise: %s\n", pipedReports.c_str());
        std::abort();
    }
    return 0;
}
