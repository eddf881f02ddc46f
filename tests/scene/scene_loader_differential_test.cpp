// The buffered scene reader against the former formatted stream extraction: the
// same Scene, bit for bit, and the same LoadReport for every input tried.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/scene_loader.h"
#include "scene/stream_extraction_reader.h"
#include "scene_bits.h"

using namespace rt;
using rt::test::firstDifference;
using rt::test::reportText;
using rt::test::sceneBits;

namespace {

// Large enough to cross TextReader's 256 KiB buffer, and to make it grow.
constexpr std::size_t READER_BUFFER = std::size_t{256} << 10;

// The two readers' results, each reduced to a string by the test helpers, so that two loads
// compare with a plain == and a failing one can be printed.
struct Outcome {
    std::string scene;
    std::string report;
};

// Reads with any callable that takes the stream and a Scene and returns a LoadReport, here
// readScene or readSceneByStreamExtraction. Each call starts from a default Scene, so nothing left
// from another load can hide a difference.
template <typename Read> Outcome loadWith(std::istream& input, Read read) {
    Scene scene;
    const LoadReport report = read(input, scene);
    return {sceneBits(scene), reportText(report)};
}

// Keeps failure messages readable when inputs run to hundreds of thousands of characters. A text
// of up to 300 characters is shown whole; a longer one shows its first 300 and then its length, so
// a text of 262,444 characters prints 300 of them followed by "... (262444 characters)".
std::string excerpt(const std::string& text) {
    return text.size() <= 300
               ? text
               : text.substr(0, 300) + "... (" + std::to_string(text.size()) + " characters)";
}

// Both readers over `text` through an istringstream; true when they agree.
bool agree(const std::string& text) {
    // Each reader gets its own stream because it consumes the stream and may leave it failed. A
    // shared stream would leave the second reader nothing to read.
    std::istringstream forNew(text);
    std::istringstream forReference(text);
    const Outcome fast = loadWith(forNew, readScene);
    const Outcome reference = loadWith(forReference, readSceneByStreamExtraction);
    // Both expectations run, so one disagreement shows the two reports, the first differing part
    // of the scene and the input that caused it.
    EXPECT_EQ(fast.report, reference.report) << "input: " << excerpt(text);
    EXPECT_TRUE(fast.scene == reference.scene)
        << firstDifference(fast.scene, reference.scene) << "\ninput: " << excerpt(text);
    // The result lets callers stop a long loop at the first disagreement instead of reporting
    // every later one.
    return fast.report == reference.report && fast.scene == reference.scene;
}

// A stream buffer over a text that hands out `piece` characters at a time, may
// refuse to seek, and may fail with an exception (a read error) at `failAt`.
class PiecewiseSource : public std::streambuf {
public:
    // Takes the text by value and moves it into text_, so the get area points into the object's
    // own string for its whole life; moveTo(0) then sets up the first get area. With failAt at
    // SIZE_MAX, the default in expectAgreeThroughSource, no read ever fails.
    PiecewiseSource(std::string text, std::size_t piece, bool seekable, std::size_t failAt)
        : text_(std::move(text)), piece_(piece), seekable_(seekable), failAt_(failAt) {
        moveTo(0);
    }

protected:
    // The stream calls this when it has used up the get area. eback is always the start of the
    // text, so the difference is the absolute offset reached. The read error is thrown only when
    // the reader asks for the character at failAt, so both readers meet it at the same offset.
    int_type underflow() override {
        const auto position = static_cast<std::size_t>(gptr() - eback());
        if (position >= failAt_) {
            throw std::runtime_error("read error");
        }
        // Extends the get area by one more piece from the same place. The area comes back empty
        // only at the end of the text, which then reads as end of file; with piece 7 and offset
        // 14, the next area ends at 21.
        moveTo(position);
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }
    // Works out the target offset from the start, from the current get position, or from the end
    // of the text. Refusing with -1 when unseekable is what a pipe does, and because tellg asks
    // seekoff(0, cur), an unseekable source cannot even tell a reader its current offset.
    pos_type seekoff(off_type offset, std::ios::seekdir direction, std::ios::openmode) override {
        const auto position = static_cast<off_type>(gptr() - eback());
        const off_type target = direction == std::ios::beg ? offset
                                : direction == std::ios::cur
                                    ? position + offset
                                    : static_cast<off_type>(text_.size()) + offset;
        // Targets outside the range from 0 to the text's size are also refused, so a successful
        // seek always leaves the get position inside the text.
        if (!seekable_ || target < 0 || target > static_cast<off_type>(text_.size())) {
            return pos_type(off_type(-1));
        }
        // A seek moves the get area the same way a read does, still stopping short of failAt.
        moveTo(static_cast<std::size_t>(target));
        return pos_type(target);
    }
    // Absolute positions go through seekoff, so both kinds of seek are refused under the same
    // rules.
    pos_type seekpos(pos_type position, std::ios::openmode mode) override {
        return seekoff(off_type(position), std::ios::beg, mode);
    }

private:
    // The get area runs from the start to `position` plus one piece, never past a failure.
    void moveTo(std::size_t position) {
        // The get area always starts at the beginning of the text, which keeps gptr() - eback()
        // equal to the absolute offset in underflow and seekoff.
        char* begin = text_.data();
        // The end is the least of one piece past position, the end of the text and failAt. When a
        // seek lands past failAt, the max gives position itself, an empty area whose next
        // underflow throws. Example: 88 characters, piece 1000, failAt 40: the area ends at 40,
        // and asking for the 41st character throws.
        const std::size_t end =
            std::min({position + piece_, text_.size(), std::max(failAt_, position)});
        setg(begin, begin + position, begin + end);
    }

    // The source's own copy of the text; every pointer given to setg points into it.
    std::string text_;
    // Characters handed out per underflow. With zero the get area would always be empty, and the
    // text would read as already ended.
    std::size_t piece_;
    // When false, every seek and every tellg fails.
    bool seekable_;
    // Offset at which underflow throws; SIZE_MAX means never.
    std::size_t failAt_;
};

// The reference finds places by seeking back, so its source always seeks; the
// buffered reader counts them as it reads and must find the same without.
void expectAgreeThroughSource(const std::string& text, std::size_t piece, bool seekable,
                              std::size_t failAt = SIZE_MAX) {
    // Both sources get the same pieces and the same failure offset; only seeking differs, and only
    // for the new reader.
    PiecewiseSource forNew(text, piece, seekable, failAt);
    PiecewiseSource forReference(text, piece, true, failAt);
    // The streams do not own the sources, which are declared first so that they outlive the
    // streams.
    std::istream newInput(&forNew);
    std::istream referenceInput(&forReference);
    const Outcome fast = loadWith(newInput, readScene);
    const Outcome reference = loadWith(referenceInput, readSceneByStreamExtraction);
    EXPECT_EQ(fast.report, reference.report) << "input: " << excerpt(text);
    EXPECT_TRUE(fast.scene == reference.scene)
        << firstDifference(fast.scene, reference.scene) << "\ninput: " << excerpt(text);
}

// Binary mode keeps the file's bytes unchanged, "\r\n" included, for the text given to agree.
// Streaming the rdbuf copies the whole file; when nothing is copied, as for a file that cannot be
// opened, the result is empty.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A complete, well-formed record with its line end. Placed after a test text, it shows whether
// each reader goes on loading after that text, and where.
const std::string SPHERE = "Sphere(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1\n";

// Spellings of numbers, good and bad: signs, leading zeros, points, exponents,
// the edges of the double range, and what only other readers accept.
const std::vector<std::string> NUMBERS = {"0",
                                          "-0",
                                          "+0",
                                          "00",
                                          "007",
                                          "-007.50",
                                          "1",
                                          "-1",
                                          "+1",
                                          "42",
                                          ".5",
                                          "-.5",
                                          "+.5",
                                          "5.",
                                          "-5.",
                                          "5.e3",
                                          "0.e5",
                                          ".e5",
                                          ".",
                                          "-.",
                                          "+.",
                                          "-",
                                          "+",
                                          "--1",
                                          "+-1",
                                          "-+1",
                                          "1e",
                                          "1E",
                                          "1e+",
                                          "1e-",
                                          "1e5",
                                          "1E5",
                                          "1e+5",
                                          "1e-5",
                                          "1e05",
                                          "1e+005",
                                          "1.5e3.5",
                                          "1e5e5",
                                          "1..2",
                                          "1.2.3",
                                          "e5",
                                          "E5",
                                          "1e308",
                                          "1.7976931348623157e308",
                                          "1.7976931348623158e308",
                                          "1.7976931348623159e308",
                                          "-1.7976931348623159e308",
                                          "1e309",
                                          "-1e309",
                                          "1e999",
                                          "-1e999",
                                          "1e99999999999999999999",
                                          "1e-99999999999999999999",
                                          "0e99999999999999999999",
                                          "2.2250738585072014e-308",
                                          "2.2250738585072011e-308",
                                          "1e-310",
                                          "-1e-310",
                                          "5e-324",
                                          "4.9406564584124654e-324",
                                          "2.4703282292062328e-324",
                                          "2.4703282292062327e-324",
                                          "3e-324",
                                          "2e-324",
                                          "1e-400",
                                          "-1e-400",
                                          "0.1",
                                          "0.30000000000000004",
                                          "9007199254740993",
                                          "123456789012345678901234567890",
                                          "0." + std::string(400, '0') + "1",
                                          "1" + std::string(400, '0'),
                                          "1" + std::string(320, '0') + "e-12",
                                          std::string(800, '9') + "e-800",
                                          "inf",
                                          "-inf",
                                          "INF",
                                          "nan",
                                          "NaN",
                                          "0x10",
                                          "0x1p3",
                                          "1,5",
                                          "1_000",
                                          "١",
                                          "\xc2\xa0"
                                          "1",
                                          "4294967295",
                                          "4294967296",
                                          "-4294967295",
                                          "-4294967296",
                                          "4000000000",
                                          "99999999999999999999",
                                          "-1.5",
                                          "+7e-1"};

} // namespace

// Every regular file in three folders of the source tree, searched recursively, is compared twice:
// as a string through agree, and opened from disk by loadSceneFile against the reference reading
// an ifstream. A folder that does not exist makes the directory iterator throw, which fails the
// test.
TEST(SceneLoaderDifferential, FilesOfTheProject) {
    const std::filesystem::path root = RAYTRACER_SOURCE_DIR;
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"tests/data", "scenes", "tests/fuzz"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    // Requiring at least ten files means the loop cannot pass having compared next to nothing.
    ASSERT_GE(files.size(), 10u);
    for (const auto& path : files) {
        // Tags every failure inside the loop with the file's path.
        SCOPED_TRACE(path.string());
        agree(readFile(path));
        // Through the file itself: loadSceneFile against the reference on an ifstream.
        Scene fastScene;
        // loadSceneFile takes the path and opens the file itself, so this half covers how the new
        // reader opens a file, not only how it reads a stream.
        const LoadReport fastReport = loadSceneFile(path, fastScene);
        Scene referenceScene;
        std::ifstream file(path, std::ios::binary);
        const LoadReport referenceReport = readSceneByStreamExtraction(file, referenceScene);
        EXPECT_EQ(reportText(fastReport), reportText(referenceReport));
        EXPECT_EQ(sceneBits(fastScene), sceneBits(referenceScene));
    }
}

// Each spelling from NUMBERS is put in every kind of place a number can take. These are a radius
// followed by the rest of the record and a second SPHERE, coordinates with no blank on either
// side, and a light radius that ends the input or a line. They also include a polygon count, where
// an integer is read, both numbers of an air record, and one component of a camera or box vector.
TEST(SceneLoaderDifferential, EveryNumberInEveryPlace) {
    for (const std::string& number : NUMBERS) {
        SCOPED_TRACE(number);
        agree("Sphere(0,0,-5) " + number + " (1,0,0) 0.5 20 (1,1,1) 1 1\n" + SPHERE);
        // There are no blanks around the number, so where it ends depends only on the character
        // after it; for "1e" the comma decides.
        agree("Sphere(" + number + "," + number + ",-5)" + number + "(1,0,0) 0.5 20 (1,1,1) 1 1");
        agree("Light(1,2,3) (1,1,1) " + number);                 // the number ends the input
        agree("Light(1,2,3) (1,1,1) " + number + "\n" + SPHERE); // and mid-file
        agree("Polygon " + number + " (0,0,0) (1,0,0) (0,1,0) (1,1,1) 0 1 (1,1,1) 1 1\n" + SPHERE);
        // The input ends right after the count, so the end of the text meets a half-read record.
        agree("Polygon " + number);
        agree("AIr " + number + " " + number + " (1,1,1)");
        agree("Camera(0,1,4) (1,0,0) (0,0.75,0) (0," + number + ",2)");
        agree("Box(1,2,3) (4,0,0) (0," + number + ",0) (0,0,6) (1,1,1) 0 1 (1,1,1) 1 1");
    }
}

TEST(SceneLoaderDifferential, GrammarTraps) {
    // '#' plus 999 characters makes a comment of exactly 1000 characters, and '#' plus 1000 makes
    // one of 1001. These fall on either side of the long-comment warning expected in
    // scene_loader_test.cpp.
    const std::string longComment999 = "#" + std::string(999, 'x');
    const std::string longComment1000 = "#" + std::string(1000, 'x');
    const std::vector<std::string> texts = {
        "",
        " ",
        "\n\t\r\v\f",
        "S",
        "A",
        "AI",
        "AM",
        "AX",
        "#",
        "# only a comment",
        "S#Bx!A(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1",
        "Sphre(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1",
        "Scene by Ann\n" + SPHERE,
        "Polygon 0 (0.5,0.6,0.7) 0.1 5 (0.9,0.8,0.7) 2.25 1",
        "Polygon 5 (0,0,0) (1,0,0) (1,1,0)",
        "Polygon 3 (0,0,0) (1,0,0) (1,1",
        "Polygon 4000000000 (0,0,0) (1,0,0) (0,1,0)\n" + SPHERE,
        "DoublePyramid(0,0,0) (0,1,0) (1,0,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1",
        "Ellipsoid(0,0,0) (2,0,0) (0,4,0) (0,0,8) (1,1,1) 0 1 (1,1,1) 1 1",
        "AMbient(0.1,0.2,0.3)\nAIr 2.25 1 (0.9,0.8,0.7)\n",
        "AXAMbient(0.1,0.2,0.3)",
        "A" + SPHERE,
        longComment999 + SPHERE,
        longComment1000 + SPHERE,
        longComment999 + "\n" + SPHERE,
        longComment1000 + "\n" + SPHERE,
        longComment1000,
        longComment999,
        "#" + std::string(1001, 'x'),
        "# " + std::string(3000, '-') + "\n" + SPHERE,
        "my Lamps(1,2,3) (1,1,1) 0.5",
        std::string("Sphere(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1") + '\0' + "Light",
        "Sphere\xff(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1",
        "Sphere(0,0,-5)\xa0"
        "1 (1,0,0)"};
    // Each trap is tried where it ends the input and again followed by a line end and SPHERE. In
    // the second form both readers must also agree on whether loading continues after the trap,
    // and from where.
    for (const std::string& text : texts) {
        agree(text);
        agree(text + "\n" + SPHERE);
    }
}

// Every place where the buffer's end can cut a record, a comment or a number.
TEST(SceneLoaderDifferential, BufferEndsInsideAToken) {
    // Each tail mixes things that are hard to cut: signed numbers with exponents, an exponent out
    // of range, a count of 2^32, a comment ended by a line end, and a comment past 1000
    // characters.
    const std::vector<std::string> tails = {
        "Sphere(-0.000123e+5,12345.678,-5) 1e-400 (1,0,0) 0.5 20 (1,1,1) 1 1e999",
        "Polygon 4294967296 (0,0,0)", "Polygon 3 (0,0,0) (1,0,0) (0,1,0) (1,1,1) 0 1 (1,1,1) 1 1",
        "# a comment that is cut\n" + SPHERE,
        "#" + std::string(1000, 'x') + "\nLight(1,2,3) (1,1,1) 1"};
    for (const std::string& tail : tails) {
        for (std::size_t cut = 0; cut <= tail.size() + 1; ++cut) {
            // Spaces push the tail so that the 256 KiB buffer ends cut characters into it; cut 3
            // gives 262,141 spaces and a boundary between the tail's third and fourth characters.
            // The last two cuts put the end of the text exactly at the buffer's end, then one
            // character short of it.
            const std::size_t padding = READER_BUFFER - std::min(cut, READER_BUFFER);
            // The first disagreement ends the test, so a fault at a buffer end is reported once,
            // with its cut, and not again for every later cut of every tail.
            if (!agree(std::string(padding, ' ') + tail)) {
                ADD_FAILURE() << "buffer end " << cut << " characters into: " << tail;
                return;
            }
        }
    }
}

// Single tokens longer than a whole buffer: zeros has 263,144 characters, and nines has 524,291,
// more than two buffers.
TEST(SceneLoaderDifferential, TokensLongerThanTheBuffer) {
    const std::string zeros(READER_BUFFER + 1000, '0');
    const std::string nines(READER_BUFFER * 2 + 3, '9');
    // The zeros before the 1 make a very long spelling of a small number.
    agree("Sphere(" + zeros + "1,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1");
    // The radius is an integer of 524,291 nines, far beyond the double range. The x coordinate is
    // a fraction with more than 262,144 zeros after the point.
    agree("Sphere(0." + zeros + "1,0,-5) " + nines + " (1,0,0) 0.5 20 (1,1,1) 1 1");
    agree("Polygon " + zeros + "3 (0,0,0) (1,0,0) (0,1,0) (1,1,1) 0 1 (1,1,1) 1 1");
    // A negative count more than half a million digits long.
    agree("Polygon -" + nines);
    agree("Light(1,2,3) (1,1,1) " + zeros);
    // 786,432 line ends come before the record, so line counting runs through three full buffers.
    agree(std::string(READER_BUFFER * 3, '\n') + SPHERE);
}

// Stream buffers other than a string's: small pieces, no seeking, read errors.
TEST(SceneLoaderDifferential, OtherStreamBuffers) {
    // The example scene is followed by a record broken by an 'x', so every run ends in a problem
    // whose place both readers must report alike.
    const std::string text =
        readFile(std::filesystem::path(RAYTRACER_SOURCE_DIR) / "tests/data/example_scene.txt") +
        "Sphere(0,0,-5) 1 (1,0,x) 0.5 20 (1,1,1) 1 1\n";
    // Piece 1 makes the stream underflow for every character, 7 cuts tokens at odd places, and
    // 4096 is a more usual size. Each size is tried with and without seeking for the new reader.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        for (bool seekable : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "piece " << piece << " seekable " << seekable);
            expectAgreeThroughSource(text, piece, seekable);
            expectAgreeThroughSource(SPHERE + "Light(1,2,3) (1,1,1) 0.5", piece, seekable);
        }
    }
    // A read error at each offset from 0 to 88, the end of two SPHERE records, so that it falls
    // inside every token of a record.
    for (std::size_t failAt = 0; failAt <= SPHERE.size() * 2; ++failAt) {
        SCOPED_TRACE(::testing::Message() << "read error at " << failAt);
        expectAgreeThroughSource(SPHERE + SPHERE + "# comment\n", 5, true, failAt);
        // Pieces of 1000 are larger than this 88-character text, so the get area ends exactly at
        // failAt and the error comes with no piece boundary before it. At failAt 88 the error
        // takes the place of the end of file.
        expectAgreeThroughSource(SPHERE + SPHERE, 1000, true, failAt);
    }
}

namespace {

// Scene texts from a seeded generator: records of every kind in tidy and
// untidy layouts, numbers in every spelling, then cut, garbled or spliced.
class SceneTextGenerator {
public:
    // mt19937_64 yields the same sequence for a seed everywhere. uniform_int_distribution's
    // mapping is left to each standard library, however, so a seed's texts can differ between
    // libraries.
    explicit SceneTextGenerator(std::uint64_t seed) : random_(seed) {}

    // Writes between 0 and 12 records, each followed by a line end, a blank, a tab or nothing, so
    // records may also run straight into each other. mutate then damages the whole text.
    std::string scene() {
        std::string text;
        const int records = pick(0, 12);
        for (int i = 0; i < records; ++i) {
            text += record();
            text += pickOne({"\n", " ", "", "\r\n", "\t", "\n\n"});
        }
        return mutate(std::move(text));
    }

private:
    // Both bounds are inclusive, so pick(0, 9) gives ten values.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    // True for percent of the 100 values from 1 to 100; chance(15), for example, is true for 1 to
    // 15.
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // Options may repeat, which weights the choice; the list must not be empty.
    std::string pickOne(std::initializer_list<const char*> options) {
        return *(options.begin() + pick(0, static_cast<int>(options.size()) - 1));
    }

    std::string digits(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += static_cast<char>('0' + pick(0, 9));
        }
        return text;
    }

    // One time in ten this is a whole spelling from NUMBERS. Otherwise it is built from a sign,
    // sometimes leading zeros, an integer part, maybe a fraction and maybe an exponent, each part
    // sized by chance.
    std::string number() {
        if (chance(10)) {
            return NUMBERS[static_cast<std::size_t>(pick(0, static_cast<int>(NUMBERS.size()) - 1))];
        }
        // Three of the five options are empty, so three numbers in five have no sign.
        std::string text = pickOne({"", "", "", "-", "+"});
        if (chance(15)) {
            text += std::string(static_cast<std::size_t>(pick(1, 5)), '0');
        }
        // A lower bound of 0 allows no integer digits, giving ".5" or a bare "-". The upper bound
        // is usually 4 and sometimes 30, past what a double holds exactly.
        text += digits(pick(chance(20) ? 0 : 1, chance(10) ? 30 : 4));
        if (chance(50)) {
            // Zero fraction digits leave a trailing point, as in "5.".
            text += "." + digits(pick(0, chance(10) ? 40 : 6));
        }
        if (chance(25)) {
            text += pickOne({"e", "E"}) + pickOne({"", "-", "+"});
            const int exponent = pick(0, 3);
            // The exponent has zero to two random digits, so a bare "e" is possible, or else it is
            // 290 to 330, around the largest and smallest exponents a double reaches.
            text += exponent == 3 ? std::to_string(pick(290, 330)) : digits(exponent);
        }
        return text;
    }

    // Counts are mostly a small integer from 0 to 5, sometimes signed. The vertices written after
    // a count are chosen on their own, so the two often disagree.
    std::string count() {
        if (chance(15)) {
            return number();
        }
        return pickOne({"", "", "+", "-"}) + std::to_string(pick(0, 5));
    }

    // One time in ten a single printable character from '!' to '~' (33 to 126), placed right after
    // a vector's opening bracket.
    std::string separator() {
        if (chance(90)) {
            return "";
        }
        return std::string(1, static_cast<char>(pick(33, 126)));
    }

    // Opening and closing brackets are chosen separately, so "(1,2,3]" can occur. A blank may
    // follow the first comma only, and a blank always ends the vector.
    std::string vector() {
        const std::string blank = chance(80) ? "" : " ";
        return pickOne({"(", "[", "<"}) + separator() + number() + "," + blank + number() + "," +
               number() + pickOne({")", ")", "]"}) + " ";
    }

    // Has the same layout as the material in fixed records such as SPHERE: a vector, two numbers,
    // a vector, two numbers.
    std::string material() {
        return vector() + number() + " " + number() + " " + vector() + number() + " " + number();
    }

    // Twelve cases: nine record kinds, a comment, a bare number and, for value 11 only, one
    // arbitrary byte.
    std::string record() {
        switch (pick(0, 11)) {
        case 0:
            return "Sphere" + vector() + number() + " " + material();
        case 1:
            return "Light" + vector() + vector() + number();
        case 2:
            return "Camera" + vector() + vector() + vector() + vector();
        case 3:
            return "Box" + vector() + vector() + vector() + vector() + material();
        case 4:
            return "Ellipsoid" + vector() + vector() + vector() + vector() + material();
        case 5:
            return "DoublePyramid" + vector() + vector() + vector() + vector() + material();
        case 6: {
            const int vertices = pick(0, 5);
            std::string text = "Polygon " + count() + " ";
            for (int i = 0; i < vertices; ++i) {
                text += vector();
            }
            return text + material();
        }
        case 7:
            return "AMbient" + vector();
        case 8:
            return "AIr " + number() + " " + number() + " " + vector();
        case 9:
            // Most comments have 0 to 30 'c's after "# ". One in five has 990 to 1010, for lengths
            // of 992 to 1012 that fall on both sides of the 1000-character limit.
            return "# " +
                   std::string(static_cast<std::size_t>(chance(20) ? pick(990, 1010) : pick(0, 30)),
                               'c');
        case 10:
            return number();
        default:
            // Any of the 256 byte values, '\0' and bytes above 127 included.
            return std::string(1, static_cast<char>(pick(0, 255)));
        }
    }

    // Half the texts are kept as they are. The others get 1 to 4 edits, each at a random offset in
    // the text as it stands after the edits before it.
    std::string mutate(std::string text) {
        const int mutations = chance(50) ? 0 : pick(1, 4);
        // Edits stop once the text is empty, since pick(0, -1) below would have no valid range.
        for (int i = 0; i < mutations && !text.empty(); ++i) {
            const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1));
            switch (pick(0, 4)) {
            case 0:
                text.resize(at); // a truncated file
                break;
            case 1:
                text[at] = static_cast<char>(pick(0, 255));
                break;
            case 2:
                text.insert(at,
                            pickOne({"e", ".", "-", "+", "0", " ", "\n", "#", "x", "S", "P", "A"}));
                break;
            case 3:
                // erase removes fewer than asked when the text ends sooner.
                text.erase(at, static_cast<std::size_t>(pick(1, 8)));
                break;
            default:
                text.insert(at, number());
                break;
            }
        }
        return text;
    }

    // The generator's only state. Each choice draws from it in call order, so changing any draw
    // shifts every later text for the same seed.
    std::mt19937_64 random_;
};

} // namespace

// A fixed seed makes every failing text reproducible. agree already reports each disagreement, so
// the test needs no assertion of its own, and it stops after five of them.
TEST(SceneLoaderDifferential, GeneratedAndMutatedScenes) {
    SceneTextGenerator generator(20240611);
    int disagreements = 0;
    for (int i = 0; i < 20000 && disagreements < 5; ++i) {
        if (!agree(generator.scene())) {
            ++disagreements;
        }
    }
}

TEST(SceneLoaderDifferential, LargeGeneratedScene) {
    SceneTextGenerator generator(7);
    std::string text;
    // Generated texts are joined until they pass three buffers, 786,432 characters.
    while (text.size() < 3 * READER_BUFFER) {
        text += generator.scene();
    }
    // Keep only up to the first text that stops the load, then splice in complete records.
    agree(text);
    // 20,000 pairs of well-formed records with numbers in varied spellings; i = 100 gives
    // "Sphere(100.25,1e-3,-3.5e1)", since 100 % 97 is 3. All 40,000 records load, so the
    // comparison covers a long load that never stops early.
    std::string tidy;
    for (int i = 0; i < 20000; ++i) {
        tidy += "Sphere(" + std::to_string(i) + ".25,1e-3,-" + std::to_string(i % 97) +
                ".5e1) 0.75 (1,0,0) 0.5 20 (1,1,1) 1 1\nPolygon 3 (0,0,0) (1,0,0) (0,1,0) "
                "(1,1,1) 0 1 (1,1,1) 1 1\n";
    }
    agree(tidy);
}
