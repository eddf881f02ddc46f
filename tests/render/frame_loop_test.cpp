// Tests of the frame loop: fitting the picture to the camera, packing colours,
// and renderFrame's row order and stop handling over a recording pixel target.
#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/frame_loop.h"
#include "render/offscreen_image.h"
#include "render/picture_buffer.h"
#include "test_support.h"

using namespace rt;
using rt::test::Facing;
using rt::test::makeObject;
using rt::test::Surface;
using rt::test::triangleAcrossZ;

struct FitCase {
    const char* name;
    int clientWidth;
    int clientHeight;
    double aspect;
    int width;
    int height;
};

class FitPicture : public testing::TestWithParam<FitCase> {};

// fitPicture keeps one client side and shrinks the other to match the aspect, width over height.
TEST_P(FitPicture, ShrinksOneSideToTheAspect) {
    const FitCase& c = GetParam();
    const PictureSize size = fitPicture(c.clientWidth, c.clientHeight, c.aspect);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
}

// Traced examples: 300 * 1.25 = 375, and 300 * 1.3 = 390 truncated. 100 / 3 = 33.3 truncates to
// 33, and 400 / 2 = 200. A zero or NaN aspect gives width 0 and keeps the height. An infinite
// aspect keeps the width and gives height 400 / infinity = 0.
INSTANTIATE_TEST_SUITE_P(
    FrameLoop, FitPicture,
    testing::Values(
        // 1.25 is not greater than 392 / 300: the width shrinks, never grows.
        FitCase{"NarrowerThanClient", 392, 300, 1.25, 375, 300},
        FitCase{"SquareInWideClient", 392, 391, 1, 391, 391},
        FitCase{"SquareInTallClient", 300, 392, 1, 300, 300},
        FitCase{"WiderThanClient", 400, 400, 2, 400, 200},
        FitCase{"TruncatedHeight", 100, 100, 3, 100, 33},
        FitCase{"TruncatedWidth", 392, 300, 1.3, 390, 300},
        FitCase{"ExactlyTheClientAspect", 400, 200, 2, 400, 200},
        // a = W / H rounded: the width branch is taken, as W / a would truncate to 28.
        FitCase{"RoundedClientAspect", 5, 29, 5.0 / 29, 5, 29},
        // Degenerate cameras and clients leave no pixel.
        FitCase{"AspectZero", 392, 300, 0, 0, 300},
        FitCase{"AspectInfinite", 392, 300, INFINITY, 392, 0},
        FitCase{"AspectNaN", 392, 300, NAN, 0, 300}, FitCase{"ZeroWidthClient", 0, 300, 1, 0, 0},
        FitCase{"ZeroHeightClient", 392, 0, 1, 0, 0}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

struct PackCase {
    const char* name;
    Vector3 colour;
    std::uint32_t packed;
};

class PackPixel : public testing::TestWithParam<PackCase> {};

TEST_P(PackPixel, LimitsScalesAndTruncates) {
    EXPECT_EQ(packPixel(GetParam().colour), GetParam().packed);
}

// Red is the low byte, green the middle one and blue the high one. HalfGreen gives red 255 plus
// 127 * 256 (0.5 * 255 = 127.5 truncated), which is 32767. In ChannelOrder the added 1e-9 keeps 2
// and 3 from landing just under a whole number before truncation. A NaN channel packs as 0.
INSTANTIATE_TEST_SUITE_P(
    FrameLoop, PackPixel,
    testing::Values(
        PackCase{"HalfGreen", {1, 0.5, 0}, 32767}, PackCase{"AboveOneIsWhite", {2, 1, 1}, 0xffffff},
        // Products are truncated: 0.999 * 255 = 254.7 and 0.0039 * 255 = 0.99.
        PackCase{"Truncated", {0.999, 0.0039, 0}, 254}, PackCase{"Black", {0, 0, 0}, 0},
        PackCase{"ChannelOrder", {1.0 / 255, 2.0 / 255 + 1e-9, 3.0 / 255 + 1e-9}, 0x030201},
        PackCase{"BlueOnly", {0, 0, 1}, 0xff0000}, PackCase{"Huge", {1e300, INFINITY, 5}, 0xffffff},
        // A negative channel packs as 0 rather than wrapping to a bright value.
        PackCase{"SlightlyNegative", {-0.1, 0.5, 0.5}, 0 + 256 * 127 + 65536 * 127},
        PackCase{"VeryNegative", {-1e7, -INFINITY, -0.0}, 0},
        PackCase{"NotANumber", {NAN, 1, NAN}, 0x00ff00}),
    [](const testing::TestParamInfo<PackCase>& info) { return info.param.name; });

// 0.5 * 255 = 127.5 reads back as 127, and 0.25 * 255 = 63.75 as 63.
TEST(PackPixel, ChannelsReadBack) {
    const std::uint32_t pixel = packPixel({0.5, 1, 0.25});
    EXPECT_EQ(redOf(pixel), 127);
    EXPECT_EQ(greenOf(pixel), 255);
    EXPECT_EQ(blueOf(pixel), 63);
}

namespace {

// Records every call in order; can raise the stop flag as a given pixel is set,
// the way a stop from the user lands while that pixel is being computed.
struct RecordingTarget {
    // For Start and Finish events, x and y hold the width and height and value is 0. The defaulted
    // == compares all four fields, so a whole frame's events compare as one vector.
    struct Event {
        enum Kind { Start, Pixel, Finish } kind;
        int x;
        int y;
        std::uint32_t value;
        bool operator==(const Event&) const = default;
    };

    std::vector<Event> events;
    // While this is null the target never raises a stop.
    std::atomic<bool>* stop = nullptr;
    int stopAtX = -1;
    int stopAtY = -1;

    void startFrame(int width, int height) { events.push_back({Event::Start, width, height, 0}); }
    void setPixel(int x, int y, std::uint32_t pixel) {
        events.push_back({Event::Pixel, x, y, pixel});
        // The stop rises after the pixel is recorded, so the pixel that triggers it is itself in
        // the events.
        if (stop && x == stopAtX && y == stopAtY) {
            *stop = true;
        }
    }
    void finishFrame(int width, int height) { events.push_back({Event::Finish, width, height, 0}); }

    int pixelCount() const {
        int n = 0;
        for (const Event& e : events) {
            n += e.kind == Event::Pixel;
        }
        return n;
    }
};

// Checked at compile time: RecordingTarget satisfies the PixelTarget requirements that renderFrame
// places on a target.
static_assert(PixelTarget<RecordingTarget>);

using Event = RecordingTarget::Event;

// The scene, the stop flag and context() come from rt::test::RenderFixture; target records what
// renderFrame sends.
class RenderFrame : public testing::Test, protected rt::test::RenderFixture {
protected:
    RecordingTarget target;

    void run(RenderMode mode, int clientWidth, int clientHeight) {
        renderFrame(context(), mode, clientWidth, clientHeight, target);
    }

    // The pixels of a W x H picture in row order, as computePixel gives them.
    std::vector<Event> expectedPixels(RenderMode mode, int width, int height, int count) {
        std::vector<Event> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (static_cast<int>(pixels.size()) == count) {
                    return pixels;
                }
                const std::uint32_t value =
                    packPixel(computePixel(context(), mode, x, y, width, height));
                pixels.push_back({Event::Pixel, x, y, value});
            }
        }
        return pixels;
    }

    // Start carries the client size passed in; Finish carries the fitted picture size, which can
    // be smaller.
    void expectFrame(int clientWidth, int clientHeight, const std::vector<Event>& pixels, int width,
                     int height) {
        std::vector<Event> expected{{Event::Start, clientWidth, clientHeight, 0}};
        expected.insert(expected.end(), pixels.begin(), pixels.end());
        expected.push_back({Event::Finish, width, height, 0});
        EXPECT_EQ(target.events, expected);
    }

    // A scene with something different in every mode: a tilted coloured plane
    // across the top-left of the default view and a sphere lower right.
    void buildScene() {
        addObject(scene, makeObject(makePolygon({{-3, 3, -2}, {0.2, 3, -3}, {-3, 0, -1}}),
                                    Surface{.colour = {0.9, 0.3, 0.1}, .reflectivity = 0.3}));
        addObject(scene,
                  makeObject(makeSphere({0.3, -0.2, -1}, 0.4), Surface{.colour = {0.2, 0.6, 0.9},
                                                                       .reflectivity = 0.5,
                                                                       .permittivity = 2.25}));
        addLight(scene, {{2, 3, 4}, {1, 1, 1}, 0});
        setAmbient(scene, {0.1, 0.1, 0.1});
    }
};

} // namespace

// Client 4 x 3 with aspect 1 fits 3 x 3. With nothing in the scene, every Depth pixel packs to
// white.
TEST_F(RenderFrame, EmptySceneInDepthIsWhiteRowByRow) {
    run(RenderMode::Depth, 4, 3); // the default camera's aspect 1 fits 3 x 3
    std::vector<Event> pixels;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            pixels.push_back({Event::Pixel, x, y, 0xffffff});
        }
    }
    expectFrame(4, 3, pixels, 3, 3);
}

TEST_F(RenderFrame, EveryModeDrawsItsPixelRoutineInRowOrder) {
    buildScene();
    // Right is 0.5 and up is 0.25, so the aspect is 2. The 9 x 7 client fits 9 x 4, since 9 / 2 =
    // 4.5 truncates to 4.
    setCamera(scene, {0.1, 0.1, 1}, {0.5, 0, 0}, {0, 0.25, 0}, {0, 0, 1}); // aspect 2
    for (RenderMode mode :
         {RenderMode::Preview, RenderMode::Render, RenderMode::Normals, RenderMode::Depth}) {
        target.events.clear();
        run(mode, 9, 7);
        // 9 * 4 = 36, so the limit is the whole picture.
        expectFrame(9, 7, expectedPixels(mode, 9, 4, 36), 9, 4);
    }
}

// Every pair of modes must produce a different event list for the same scene and client.
TEST_F(RenderFrame, PicturesDifferByMode) {
    buildScene();
    std::vector<std::vector<Event>> frames;
    for (RenderMode mode :
         {RenderMode::Preview, RenderMode::Render, RenderMode::Normals, RenderMode::Depth}) {
        target.events.clear();
        run(mode, 8, 8);
        frames.push_back(target.events);
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        for (std::size_t j = i + 1; j < frames.size(); ++j) {
            EXPECT_NE(frames[i], frames[j]) << "modes " << i << " and " << j;
        }
    }
}

// The pixel in progress when the stop rises is drawn; nothing after it is computed,
// and the frame is still finished.
TEST_F(RenderFrame, StopInMidRowKeepsThePixelInProgress) {
    // With the stop at (2, 1) in a 5 x 5 frame, all five pixels of row 0 plus three of row 1 are
    // drawn: 8 pixels.
    buildScene();
    target.stop = &stop;
    target.stopAtX = 2;
    target.stopAtY = 1;
    run(RenderMode::Preview, 5, 5);
    // Cleared before expectedPixels runs, because computePixel gets the same context, which holds
    // this flag.
    stop = false;
    expectFrame(5, 5, expectedPixels(RenderMode::Preview, 5, 5, 8), 5, 5);
}

// The stop rises on the last pixel of row 0, so exactly those 5 pixels are drawn and the frame
// still ends with Finish at 5 x 5.
TEST_F(RenderFrame, StopAtEndOfRowStartsNoFurtherRow) {
    target.stop = &stop;
    target.stopAtX = 4;
    target.stopAtY = 0;
    run(RenderMode::Depth, 5, 5);
    EXPECT_EQ(target.pixelCount(), 5);
    EXPECT_EQ(target.events.back(), (Event{Event::Finish, 5, 5, 0}));
}

// The stop is already up, so only Start and Finish are sent. Finish still reports the fitted size
// of 5 x 5.
TEST_F(RenderFrame, StopBeforeStartDrawsNothing) {
    stop = true;
    run(RenderMode::Depth, 5, 5);
    expectFrame(5, 5, {}, 5, 5);
}

struct NoPixelCase {
    const char* name;
    Vector3 right;
    Vector3 up;
    int clientWidth;
    int clientHeight;
};

class FrameWithoutPixels : public RenderFrame, public testing::WithParamInterface<NoPixelCase> {};

// A zero right or up vector, or a zero client side, leaves no pixel. Even then, exactly one Start
// and one Finish must be sent.
TEST_P(FrameWithoutPixels, StillStartsAndFinishes) {
    const NoPixelCase& c = GetParam();
    setCamera(scene, {0, 0, 0}, {c.right.x, c.right.y, c.right.z}, {c.up.x, c.up.y, c.up.z},
              {0, 0, 1});
    run(RenderMode::Depth, c.clientWidth, c.clientHeight);
    ASSERT_EQ(target.events.size(), 2u);
    EXPECT_EQ(target.events.front(), (Event{Event::Start, c.clientWidth, c.clientHeight, 0}));
    EXPECT_EQ(target.events.back().kind, Event::Finish);
    EXPECT_EQ(target.pixelCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    FrameLoop, FrameWithoutPixels,
    testing::Values(NoPixelCase{"ZeroRight", {0, 0, 0}, {0, 1, 0}, 40, 30},
                    NoPixelCase{"ZeroUp", {1, 0, 0}, {0, 0, 0}, 40, 30},
                    NoPixelCase{"BothZero", {0, 0, 0}, {0, 0, 0}, 40, 30},
                    NoPixelCase{"ZeroWidthClient", {1, 0, 0}, {0, 1, 0}, 0, 30},
                    NoPixelCase{"ZeroHeightClient", {1, 0, 0}, {0, 1, 0}, 40, 0}),
    [](const testing::TestParamInfo<NoPixelCase>& info) { return info.param.name; });

// The floating-point pictures get each pixel's colour as computed, before packPixel
// limits it; the packed pixels are the ones an 8-bit target gets.
TEST_F(RenderFrame, LinearColourTargetsGetEachColourBeforePacking) {
    buildScene();
    // This extra light has intensity 3 per channel, so some colours go above 1 and packPixel would
    // clip them.
    addLight(scene, {{0, 0, 3}, {3, 3, 3}, 0}); // bright enough to pass 1
    PictureBuffer picture;
    picture.keepLinearColours(true);
    OffscreenImage image;
    // Both targets get a 7 x 5 client. The comparison below walks the fitted 5 x 5 picture, but
    // indexes the image's colours with the client's row width of 7.
    renderFrame(context(), RenderMode::Render, 7, 5, picture);
    renderFrame(context(), RenderMode::Render, 7, 5, image);
    std::vector<float> imageColours;
    ASSERT_TRUE(image.copyColours(imageColours));
    bool aboveOne = false;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const Vector3 colour = computePixel(context(), RenderMode::Render, x, y, 5, 5);
            const float expected[3] = {static_cast<float>(colour.x), static_cast<float>(colour.y),
                                       static_cast<float>(colour.z)};
            const std::uint32_t packed = packPixel(colour);
            const std::uint8_t bytes[3] = {redOf(packed), greenOf(packed), blueOf(packed)};
            for (int c = 0; c < 3; ++c) {
                // Exact float equality: each stored colour must be the computed double cast to
                // float, while row holds the packed bytes in red, green, blue order.
                EXPECT_EQ(picture.colourRow(y)[3 * x + c], expected[c]) << x << "," << y;
                EXPECT_EQ(imageColours[static_cast<std::size_t>(3 * (7 * y + x) + c)], expected[c]);
                EXPECT_EQ(picture.row(y)[3 * x + c], bytes[c]);
                aboveOne = aboveOne || expected[c] > 1.0F;
            }
        }
    }
    // Without a channel above 1, linear colours and packed bytes could not be told apart, and the
    // test would prove nothing.
    EXPECT_TRUE(aboveOne) << "the scene should have a pixel brighter than white";
}
