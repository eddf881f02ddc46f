// libFuzzer target: any bytes as a scene file. The loader must end in its
// defined way (a scene and a report) without a crash, a hang or a leak, build
// exactly what the former stream extraction reader builds, and tell the same
// places from a stream that cannot seek, as a pipe cannot. The editor's reading
// of the same text must build the same and place every number it read in order
// inside the text, each under the field it names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "scene/record_fields.h"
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

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s%s\n", what, detail.c_str());
    std::abort();
}

// The editor's reading against the loader's: the same report and scene, and
// spans that fieldAt finds again and describeField can name.
void checkSceneText(const std::string& text, const rt::LoadReport& report, const rt::Scene& scene) {
    rt::Scene textScene;
    const rt::SceneTextReading reading = rt::readSceneText(text, textScene);
    const std::string reports = rt::test::firstDifference(rt::test::reportText(reading.report),
                                                          rt::test::reportText(report));
    if (!reports.empty()) {
        fail("the editor's reading reports otherwise: ", reports);
    }
    const std::string scenes =
        rt::test::firstDifference(rt::test::sceneBits(textScene), rt::test::sceneBits(scene));
    if (!scenes.empty()) {
        fail("the editor's reading builds otherwise: ", scenes);
    }
    std::int64_t previousEnd = 0;
    for (const rt::FieldSpan& field : reading.fields) {
        if (field.startOffset < previousEnd || field.endOffset <= field.startOffset ||
            field.endOffset > static_cast<std::int64_t>(text.size()) ||
            field.field >= rt::fieldCount(field.kind) || field.recordOrdinal == 0) {
            fail("a field out of place: ", rt::describeField(field));
        }
        if (rt::fieldAt(reading.fields, field.startOffset) != &field ||
            rt::fieldAt(reading.fields, field.endOffset - 1) != &field) {
            fail("fieldAt misses ", rt::describeField(field));
        }
        previousEnd = field.endOffset;
    }
    for (const rt::LoadWarning& hint : reading.hints) {
        if (hint.line == 0 || hint.column == 0) {
            fail("a hint without a place: ", hint.message);
        }
    }
}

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

    checkSceneText(text, report, scene);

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
