// Tests of the scene text's field places: what the number under a position means,
// that the places come from the loader's own reading, and the filler hints.
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "scene/record_fields.h"
#include "tests/scene_bits.h"

using namespace rt;

namespace {

// Every number of the text is distinct, so that a number names its place.
const std::string SCENE = "# 2 spheres, a box, a polygon\n"
                          "Camera(0,1,3) (1,0,0) (0,0.625,0) (0,0,2)\n"
                          "AIr 1.5 1.25 (0.9,0.8,0.7)\n"
                          "AMbient(0.1,0.2,0.3)\n"
                          "Light(11,12,13) (0.45,0.55,0.65) 0.25\n"
                          "Sphere(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1\n"
                          "Sphere(2,0,-5) 0.75 (1,0,0) 0.5 20 (1,1,1) 2.25 1\n"
                          "Box(0,0,0) (1,0,0) (0,1,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 3.5 1\n"
                          "Polygon 3 (0,0,0) (1,4.5,0) (0,1,-7.5) (1,1,1) 0 1 (1,1,1) 1 1\n";

// Reads one scene with readSceneText, which returns the loader's report together with the offset
// span of each number it read and any filler hints. fieldAt finds the span holding an offset, and
// describeField names the record and field of a span. Spans are half-open, so their end offset
// belongs to none. A record is known by its first one or two letters, after which the loader skips
// a fixed count of characters, blanks aside, before the first number; a hint gives that count
// where the text spells the record differently. Other tests hold readSceneText to readScene on the
// same texts.
std::int64_t offsetOf(std::string_view text, std::string_view what) {
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string_view::npos) << what;
    return static_cast<std::int64_t>(at);
}

struct FieldCase {
    const char* number; // its first occurrence in SCENE after `after`
    const char* description;
    // Text just before the number, for numbers that appear earlier in SCENE: "3" first occurs in
    // the camera's (0,1,3), so the polygon's count is sought after "Polygon ".
    const char* after = "";
};

class DescribeField : public testing::TestWithParam<FieldCase> {};

// Every character of the number names the field; the character after it none.
TEST_P(DescribeField, NamesTheNumberUnderEachOfItsCharacters) {
    Scene scene;
    const SceneTextReading reading = readSceneText(SCENE, scene);
    ASSERT_TRUE(reading.report.clean()) << describe(reading.report);
    const std::string number = GetParam().number;
    const std::string after = GetParam().after;
    // The match of after + number, moved past after: for "3" that is the offset of "Polygon 3"
    // plus 8.
    const std::int64_t start =
        offsetOf(SCENE, after + number) + static_cast<std::int64_t>(after.size());
    // Every offset in [start, start + size) must give one and the same span, starting at start and
    // ending one past the number's last character.
    for (std::int64_t at = start; at < start + static_cast<std::int64_t>(number.size()); ++at) {
        const FieldSpan* field = fieldAt(reading.fields, at);
        ASSERT_NE(field, nullptr) << "offset " << at;
        EXPECT_EQ(describeField(*field), GetParam().description) << "offset " << at;
        EXPECT_EQ(field->startOffset, start);
        EXPECT_EQ(field->endOffset, start + static_cast<std::int64_t>(number.size()));
    }
    // The end offset itself is outside the span; here it holds the blank or bracket that follows
    // the number.
    EXPECT_EQ(fieldAt(reading.fields, start + static_cast<std::int64_t>(number.size())), nullptr);
}

// Records of one kind are counted from 1 in text order, so the second sphere is Sphere 2; polygon
// vertices are counted from 1 too.
INSTANTIATE_TEST_SUITE_P(SmallScene, DescribeField,
                         testing::Values(FieldCase{"0.75", "Sphere 2: radius"},
                                         FieldCase{"-7.5", "Polygon 1, vertex 3: z"},
                                         FieldCase{"4.5", "Polygon 1, vertex 2: y"},
                                         FieldCase{"3", "Polygon 1: vertex count", "Polygon "},
                                         FieldCase{"0.625", "Camera: up vector, y"},
                                         FieldCase{"3.5", "Box 1, material: permittivity"},
                                         FieldCase{"2.25", "Sphere 2, material: permittivity"},
                                         FieldCase{"0.55", "Light 1: colour, g"},
                                         FieldCase{"13", "Light 1: position, z"},
                                         FieldCase{"0.7", "Air: attenuation, b"},
                                         FieldCase{"1.25", "Air: permeability"},
                                         FieldCase{"0.3", "Ambient: colour, b"}),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                             // Keeps letters and digits only, as test names allow no blanks or
                             // colons: "Sphere 2: radius" becomes "Sphere2radius".
                             std::string name;
                             for (const char* c = info.param.description; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

TEST(FieldAt, FindsNothingBetweenNumbersOrInComments) {
    Scene scene;
    const SceneTextReading reading = readSceneText(SCENE, scene);
    // Only the characters of numbers are fields. Record letters, filler such as "phere(",
    // brackets, commas, blanks, line ends and digits in comments find nothing. So do offset -1 and
    // the text's size.
    const struct {
        const char* where;
        std::int64_t offset;
    } cases[] = {
        {"a comment's digit", offsetOf(SCENE, "2 spheres")},
        {"a record letter", offsetOf(SCENE, "Sphere(")},
        {"the filler", offsetOf(SCENE, "phere(")},
        {"a vector's bracket", offsetOf(SCENE, "(0,0,-5)")},
        {"a vector's comma", offsetOf(SCENE, ",0,-5)")},
        {"the blank between two numbers", offsetOf(SCENE, " 0.5 20")},
        {"the line end", offsetOf(SCENE, "\nAIr")},
        {"before the text", -1},
        {"after the text", static_cast<std::int64_t>(SCENE.size())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fieldAt(reading.fields, c.offset), nullptr) << c.where;
    }
    EXPECT_EQ(fieldAt({}, 0), nullptr);
}

// The places come from the loader's reading itself: the same scene and report as
// readScene, on clean and broken texts, and a place for each number it read.
TEST(ReadSceneText, ReadsAsTheLoaderDoes) {
    // A clean scene, a bad number with a record after it, a misspelled name, a polygon that stops
    // after two vertices, stray words with an exponent beyond the double range, and an empty text.
    const std::string texts[] = {
        SCENE,
        "Sphere(0,0,-5) 1 (1,0,0) 0.5 x (1,1,1) 1 1\nLight(1,1,1) (1,1,1) 0\n",
        "Spher(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1\n",
        "Polygon 2 (0,0,0) (1,1e3,1)\n",
        "sphere AX Light(1,2,3) (1,1,1) 1e999\n",
        "",
    };
    for (const std::string& text : texts) {
        Scene fromStream;
        std::istringstream input(text);
        const LoadReport report = readScene(input, fromStream);
        Scene fromText;
        const SceneTextReading reading = readSceneText(text, fromText);
        // Both readings are rendered to text and firstDifference must give an empty string, so
        // report and scene must match in every field and bit.
        EXPECT_EQ(test::firstDifference(test::reportText(reading.report), test::reportText(report)),
                  "")
            << text;
        EXPECT_EQ(test::firstDifference(test::sceneBits(fromText), test::sceneBits(fromStream)), "")
            << text;
        // Each span must cover at least one digit and no blank, comma, bracket or newline, so it
        // holds a number and nothing around it.
        for (const FieldSpan& field : reading.fields) {
            const std::string number(text, static_cast<std::size_t>(field.startOffset),
                                     static_cast<std::size_t>(field.endOffset - field.startOffset));
            EXPECT_NE(number.find_first_of("0123456789"), std::string::npos)
                << "'" << number << "' in " << text;
            EXPECT_EQ(number.find_first_of(" ,()\n"), std::string::npos)
                << "'" << number << "' in " << text;
        }
    }
}

// A number that failed to read has no place: the text after the failure is no field.
TEST(ReadSceneText, NotesOnlyTheNumbersReadBeforeAFailure) {
    // A sphere's numbers run centre, radius, colour, reflectivity, shininess; the x stands where
    // the shininess goes, so reflectivity 0.5 is the last span.
    const std::string text = "Sphere(0,0,-5) 1 (1,0,0) 0.5 x (1,1,1) 1 1\n";
    Scene scene;
    const SceneTextReading reading = readSceneText(text, scene);
    ASSERT_TRUE(reading.report.problem);
    ASSERT_FALSE(reading.fields.empty());
    EXPECT_EQ(describeField(reading.fields.back()), "Sphere 1, material: reflectivity");
    // "1 1\n" first occurs at the permittivity, which follows the failure and was never read, so
    // no span covers it.
    EXPECT_EQ(fieldAt(reading.fields, offsetOf(text, "1 1\n")), nullptr);
}

struct HintCase {
    const char* text;
    const char* hint; // empty: none
    std::uint64_t line;
    std::uint64_t column;
};

class FillerHints : public testing::TestWithParam<HintCase> {};

TEST_P(FillerHints, TellsWhereTheFirstNumberBelongs) {
    const HintCase& c = GetParam();
    Scene scene;
    const SceneTextReading reading = readSceneText(c.text, scene);
    // An empty hint text means none is expected; the streamed message is evaluated only when the
    // expectation fails, that is when hints has an element.
    if (*c.hint == '\0') {
        EXPECT_TRUE(reading.hints.empty()) << reading.hints.front().message;
        return;
    }
    ASSERT_EQ(reading.hints.size(), 1u);
    EXPECT_EQ(reading.hints[0].message, c.hint);
    EXPECT_EQ(reading.hints[0].line, c.line);
    EXPECT_EQ(reading.hints[0].column, c.column);
}

// S, then "phere(" makes 6 characters; in "Spher(0" the sixth is the 0, so the spelling is hinted.
const std::string SPHERE_HINT = "the first number of a sphere follows 6 characters after S";

// Each count follows the full spelling: "Box(" is B plus 3, "DoublePyramid(" is D plus 13,
// "Ellipsoid(" is E plus 9, "Light(" is L plus 5 and "AIr" is AI plus 1. Texts that still put the
// first number after the count, such as "Polygon0", "AIr1 1" and "A Mbient (", get no hint.
// "Polygn 0" does get one, since its blank is skipped and the 0 becomes the sixth character.
INSTANTIATE_TEST_SUITE_P(
    Spellings, FillerHints,
    testing::Values(
        HintCase{"Sphere(0,0,-5) 1 (1,1,1) 0 1 (1,1,1) 1 1\n", "", 0, 0},
        // Blanks are skipped before every character the loader reads: no shift.
        HintCase{"Sphere  (0,0,-5) 1 (1,1,1) 0 1 (1,1,1) 1 1\n", "", 0, 0},
        HintCase{"Sphere( -1,0,-5) 1 (1,1,1) 0 1 (1,1,1) 1 1\n", "", 0, 0},
        HintCase{"\n  Spher(0,0,-5) 1 (1,1,1) 0 1 (1,1,1) 1 1\n", SPHERE_HINT.c_str(), 2, 3},
        HintCase{"Spheres(.5,0,-5) 1 (1,1,1) 0 1 (1,1,1) 1 1\n", SPHERE_HINT.c_str(), 1, 1},
        HintCase{"Sphere((0,0,-5) 1 (1,1,1) 0 1 (1,1,1) 1 1\n", SPHERE_HINT.c_str(), 1, 1},
        HintCase{"Bx(0,0,0) (1,0,0) (0,1,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1\n",
                 "the first number of a box follows 3 characters after B", 1, 1},
        HintCase{"DoublePyramid(0,0,0) (1,0,0) (0,1,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1\n", "", 0,
                 0},
        HintCase{"DoublePyramide(0,0,0) (1,0,0) (0,1,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1\n",
                 "the first number of a double pyramid follows 13 characters after D", 1, 1},
        HintCase{"Elipsoid(0,0,0) (1,0,0) (0,1,0) (0,0,1) (1,1,1) 0 1 (1,1,1) 1 1\n",
                 "the first number of an ellipsoid follows 9 characters after E", 1, 1},
        HintCase{"Polygon 0 (1,1,1) 0 1 (1,1,1) 1 1\n", "", 0, 0},
        HintCase{"Polygon0 (1,1,1) 0 1 (1,1,1) 1 1\n", "", 0, 0},
        HintCase{"Polygn 0 (1,1,1) 0 1 (1,1,1) 1 1\n",
                 "the first number of a polygon follows 6 characters after P", 1, 1},
        HintCase{"Light(0,0,0) (1,1,1) 0\n", "", 0, 0},
        HintCase{"Light (0,0,0) (1,1,1) 0\n", "", 0, 0},
        HintCase{"Lights(0,0,0) (1,1,1) 0\n",
                 "the first number of a light follows 5 characters after L", 1, 1},
        HintCase{"Camera(0,0,1) (1,0,0) (0,1,0) (0,0,1)\n", "", 0, 0},
        HintCase{"Camra(0,0,1) (1,0,0) (0,1,0) (0,0,1)\n",
                 "the first number of a camera follows 6 characters after C", 1, 1},
        HintCase{"AIr 1 1 (1,1,1)\n", "", 0, 0}, HintCase{"AIr1 1 (1,1,1)\n", "", 0, 0},
        HintCase{"AI 1 1 (1,1,1)\n",
                 "the first number of an air record follows 1 character after AI", 1, 1},
        HintCase{"AMbient(0.1,0.1,0.1)\n", "", 0, 0},
        HintCase{"A Mbient (0.1,0.1,0.1)\n", "", 0, 0},
        HintCase{"AMbent(0.1,0.1,0.1)\n",
                 "the first number of an ambient light follows 6 characters after AM", 1, 1},
        // Records the loader never reached, and comments, get none.
        HintCase{"Sphere(0,0,-5) x\nSpher(0,0,-5) 1\n", "", 0, 0},
        HintCase{"# Spher(0,0,-5)\n", "", 0, 0}));

} // namespace
