// Tests of the camera as text: its record reads back as the very same doubles, a
// lone record is read or refused, and replacing it in a scene touches its bytes only.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/camera_motion.h"
#include "scene/camera_record.h"

using namespace rt;

namespace {

// Bytes are compared rather than values, so -0.0 and 0.0 count as different, which == would not.
bool sameBits(Vector3 a, Vector3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every field of the camera is checked bit for bit, the aspect ratio included.
void expectSameCamera(const Camera& got, const Camera& want) {
    EXPECT_TRUE(sameBits(got.windowCentre, want.windowCentre));
    EXPECT_TRUE(sameBits(got.right, want.right));
    EXPECT_TRUE(sameBits(got.down, want.down));
    EXPECT_TRUE(sameBits(got.eyeOffset, want.eyeOffset));
    EXPECT_EQ(std::memcmp(&got.aspectRatio, &want.aspectRatio, sizeof(double)), 0);
}

// Orbit and dolly leave doubles with long expansions, which a short decimal record would not
// reproduce.
Camera movedCamera() {
    const Camera file = makeCamera({0.3, 1.2, 4}, {1.2, 0, 0.1}, {0, 0.75, -0.2}, {0.1, 0.5, 2.2});
    return dollyCamera(orbitCamera(file, {0.1, 0.2, -1}, 0.7, 0.3), {0, 0, -1}, 0.137);
}

// The record that movedCamera()'s numbers would not make readable: a simple one.
const Camera SIMPLE = makeCamera({1, 2, 3}, {0.5, 0, 0}, {0, 0.25, 0}, {0, 0, -1.5});
// This is the exact text expected for SIMPLE: its numbers are written as short decimals with no
// trailing zeros.
const std::string SIMPLE_RECORD = "Camera(1,2,3) (0.5,0,0) (0,0.25,0) (0,0,-1.5)";
const std::string OLD = "Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2)";
const std::string SPHERE = "Sphere(0,0,-5) 1 (1,0,0) 0.5 20 (1,1,1) 1 1";

} // namespace

TEST(CameraRecord, MovedCamerasReadBackAsTheSameDoubles) {
    std::vector<Camera> cameras = {movedCamera(), defaultCamera(), SIMPLE};
    // Negative zero, a subnormal and the largest double keep their bits too.
    cameras.push_back(makeCamera({-0.0, 5e-324, 1.7976931348623157e308}, {0.1, 0.2, 0.3},
                                 {-0.0, 1.0 / 3.0, 0}, {0, 0, 1}));
    // Each camera must be written, read back and found identical in every bit. This includes the
    // extremes added above.
    for (const Camera& camera : cameras) {
        const std::optional<std::string> text = cameraRecordText(camera);
        ASSERT_TRUE(text);
        std::string error;
        const std::optional<Camera> read = readCameraRecord(*text, error);
        ASSERT_TRUE(read) << *text << ": " << error;
        expectSameCamera(*read, camera);
    }
    EXPECT_EQ(cameraRecordText(SIMPLE), SIMPLE_RECORD);
}

// Infinity and NaN give no record, and a rewrite that would need such a number gives no text
// either.
TEST(CameraRecord, NonFiniteNumbersAreNotWritten) {
    for (const double bad :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(cameraRecordText(makeCamera({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, bad})));
        EXPECT_FALSE(
            withCameraRecord(OLD, makeCamera({bad, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1})).text);
    }
}

TEST(CameraRecord, ALoneRecordIsReadAnythingElseRefused) {
    std::string error;
    // Whitespace around a lone record is accepted.
    EXPECT_TRUE(readCameraRecord("  " + OLD + "\n", error));
    for (const std::string& bad :
         std::vector<std::string>{"", SPHERE, "Camera(0,1,4) (1,0,0) (0,0.75,0)", OLD + " " + OLD,
                                  OLD + " extra", "camera(0,1,4)"}) {
        error.clear();
        EXPECT_FALSE(readCameraRecord(bad, error)) << bad;
        // Every refusal must also leave a message in error.
        EXPECT_FALSE(error.empty()) << bad;
    }
}

namespace {

struct RewriteCase {
    const char* what;
    std::string before;
    std::string after;
};

} // namespace

TEST(CameraRecord, RewriteChangesTheLastCameraRecordsBytesAlone) {
    // When there are several camera records, only the last one changes. A record spread over lines
    // with odd fillers is replaced as a whole. With no camera record, the new one goes right after
    // the leading comment lines and takes the file's line ending. An empty file gets the record
    // and "\n".
    const std::vector<RewriteCase> cases = {
        {"one record among comments", "# head\n" + OLD + "  # not a comment\n" + SPHERE + "\n",
         "# head\n" + SIMPLE_RECORD + "  # not a comment\n" + SPHERE + "\n"},
        {"CRLF and no final line end", "# a\r\n" + SPHERE + "\r\n" + OLD,
         "# a\r\n" + SPHERE + "\r\n" + SIMPLE_RECORD},
        {"the last of several wins", OLD + "\n" + SPHERE + "\n" + OLD + "\n# tail\n",
         OLD + "\n" + SPHERE + "\n" + SIMPLE_RECORD + "\n# tail\n"},
        {"a record spread over lines with odd fillers",
         "CAMERA\t( 0 ,1,4)\n (1,0,0) [0;0.75;0]\n(0,0,2) " + SPHERE, SIMPLE_RECORD + " " + SPHERE},
        {"none: after the leading comments", "# one\n#two\n\n" + SPHERE + "\n# later\n",
         "# one\n#two\n" + SIMPLE_RECORD + "\n\n" + SPHERE + "\n# later\n"},
        {"none, CRLF", "# one\r\n" + SPHERE + "\r\n",
         "# one\r\n" + SIMPLE_RECORD + "\r\n" + SPHERE + "\r\n"},
        {"none and no comments", SPHERE + "\n", SIMPLE_RECORD + "\n" + SPHERE + "\n"},
        {"an empty file", "", SIMPLE_RECORD + "\n"},
        {"a lone comment without a line end", "# only", "# only\n" + SIMPLE_RECORD + "\n"},
    };
    for (const RewriteCase& c : cases) {
        const CameraRewrite rewrite = withCameraRecord(c.before, SIMPLE);
        ASSERT_TRUE(rewrite.text) << c.what << ": " << rewrite.error;
        EXPECT_EQ(*rewrite.text, c.after) << c.what;
    }
}

TEST(CameraRecord, RewrittenSceneGivesBackTheMovedCamera) {
    const Camera moved = movedCamera();
    const CameraRewrite rewrite = withCameraRecord("# scene\n" + OLD + "\n" + SPHERE + "\n", moved);
    ASSERT_TRUE(rewrite.text);
    // The rewrite keeps "# scene\n" as the first line, so the camera record is the whole second
    // line.
    const std::size_t start = rewrite.text->find('\n') + 1;
    const std::size_t end = rewrite.text->find('\n', start);
    std::string error;
    const std::optional<Camera> read =
        readCameraRecord(rewrite.text->substr(start, end - start), error);
    ASSERT_TRUE(read) << error;
    expectSameCamera(*read, moved);
    // Everything after the replaced record is left exactly as it was.
    EXPECT_EQ(rewrite.text->substr(end), "\n" + SPHERE + "\n");
}

TEST(CameraRecord, ACameraRecordCutShortIsNotRewritten) {
    const CameraRewrite rewrite = withCameraRecord(OLD + "\nCamera(1,2,3) (x", SIMPLE);
    EXPECT_FALSE(rewrite.text);
    EXPECT_NE(rewrite.error.find("line 2"), std::string::npos) << rewrite.error;
}
