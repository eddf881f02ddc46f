// Tests of OffscreenImage: a fresh black image per frame, pixels in row order,
// and copies taken while another thread replaces and writes it.
#include <thread>

#include <gtest/gtest.h>

#include "render/offscreen_image.h"

using namespace rt;

TEST(OffscreenImage, HoldsNoPictureBeforeTheFirstFrame) {
    const OffscreenImage image;
    std::vector<std::uint32_t> pixels{1, 2, 3};
    EXPECT_FALSE(image.copyPixels(pixels).has_value());
}

TEST(OffscreenImage, PixelsAreStoredRowByRow) {
    OffscreenImage image;
    image.startFrame(3, 2);
    image.setPixel(2, 1, 0x00ff00u);
    image.setPixel(0, 1, 0x123456u);
    std::vector<std::uint32_t> pixels;
    const auto size = image.copyPixels(pixels);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 3);
    EXPECT_EQ(size->height, 2);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0, 0, 0, 0x123456u, 0, 0x00ff00u}));
}

TEST(OffscreenImage, EveryFrameStartsBlackAtTheNewClientSize) {
    OffscreenImage image;
    image.startFrame(2, 2);
    image.setPixel(1, 1, 7);
    image.startFrame(4, 1);
    std::vector<std::uint32_t> pixels;
    const auto size = image.copyPixels(pixels);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 4);
    EXPECT_EQ(size->height, 1);
    EXPECT_EQ(pixels, std::vector<std::uint32_t>(4, 0));
}

TEST(OffscreenImage, AnEmptyClientAreaGivesAnEmptyPicture) {
    OffscreenImage image;
    image.startFrame(0, 30);
    std::vector<std::uint32_t> pixels{9};
    const auto size = image.copyPixels(pixels);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width * size->height, 0);
    EXPECT_TRUE(pixels.empty());
}

// One thread renders frames of two sizes while this one copies; every copy is
// one whole image of one of the sizes, holding only pixels of its own frame.
TEST(OffscreenImage, CopiesWhileFramesAreReplacedAndWritten) {
    OffscreenImage image;
    constexpr int FRAMES = 40;
    std::atomic<bool> done{false};
    std::thread renderer([&] {
        for (int frame = 1; frame <= FRAMES; ++frame) {
            const int width = frame % 2 == 0 ? 64 : 32;
            const int height = frame % 2 == 0 ? 48 : 80;
            image.startFrame(width, height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    image.setPixel(x, y, static_cast<std::uint32_t>(frame));
                }
            }
        }
        done = true;
    });
    std::vector<std::uint32_t> pixels;
    int copies = 0;
    bool consistent = true; // checked after the join, so that a failure never leaves the thread
    while (!done || copies == 0) {
        const auto size = image.copyPixels(pixels);
        if (!size) {
            continue;
        }
        ++copies;
        const bool wide = size->width == 64 && size->height == 48;
        const bool tall = size->width == 32 && size->height == 80;
        consistent = consistent && (wide || tall) &&
                     pixels.size() == static_cast<std::size_t>(size->width * size->height);
        for (const std::uint32_t pixel : pixels) {
            consistent = consistent && (pixel == 0 || pixel % 2 == (wide ? 0u : 1u));
        }
    }
    renderer.join();
    EXPECT_TRUE(consistent);
    image.copyPixels(pixels);
    EXPECT_EQ(pixels, std::vector<std::uint32_t>(64 * 48, FRAMES));
}

// The linear colours beside the pixels: written while another thread copies them
// (ThreadSanitizer watches this one), each copy of one frame's size.
TEST(OffscreenImage, ColoursAreCopiedWhileWritten) {
    OffscreenImage image;
    constexpr int FRAMES = 20;
    std::atomic<bool> done{false};
    std::thread renderer([&] {
        for (int frame = 1; frame <= FRAMES; ++frame) {
            const int width = frame % 2 == 0 ? 16 : 8;
            image.startFrame(width, 8);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < width; ++x) {
                    image.setColour(x, y, {static_cast<double>(frame), 0.5, -1.5});
                }
            }
        }
        done = true;
    });
    std::vector<float> colours;
    bool consistent = true;
    while (!done) {
        if (const auto size = image.copyColours(colours)) {
            consistent = consistent && (size->width == 16 || size->width == 8) &&
                         colours.size() == static_cast<std::size_t>(size->width * 8 * 3);
        }
    }
    renderer.join();
    EXPECT_TRUE(consistent);
    const auto size = image.copyColours(colours);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 16);
    // Row by row, red green blue, and nothing limited to 0..1.
    EXPECT_EQ(colours[3 * (16 * 7 + 15)], static_cast<float>(FRAMES));
    EXPECT_EQ(colours[3 * (16 * 7 + 15) + 1], 0.5F);
    EXPECT_EQ(colours[3 * (16 * 7 + 15) + 2], -1.5F);
}
