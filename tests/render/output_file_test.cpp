// Tests of the output file: the permissions of a new or replaced picture, the
// process's umask left alone, write-protected targets, and names near the limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "render/output_file.h"
#include "test_support.h"

namespace {

// Every umask() call of the program comes here while a test watches: another
// thread creating a file while the mask is briefly changed would get wrong permissions.
std::atomic<bool> watchingUmask{false};
std::atomic<bool> umaskChanged{false};

} // namespace

extern "C" mode_t umask(mode_t mask) {
    if (watchingUmask) {
        umaskChanged = true;
    }
    return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace rt {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "output_file_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        savedMask = static_cast<mode_t>(syscall(SYS_umask, 022));
    }
    void TearDown() override {
        syscall(SYS_umask, savedMask);
        fs::remove_all(folder);
    }

    // Writes `text` through an output file to `name`; the error when that fails.
    std::string writeThrough(const fs::path& target, const std::string& text) {
        std::string error;
        watchingUmask = true;
        const auto output = OutputFile::create(target, error);
        if (output) {
            std::fputs(text.c_str(), output->stream());
            output->commit(error);
        }
        watchingUmask = false;
        return error;
    }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static mode_t modeOf(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 0777;
    }

    fs::path folder;
    mode_t savedMask = 022;
};

struct MaskCase {
    const char* name;
    mode_t mask;
    mode_t expected;
};

class NewFilePermissions : public OutputFileTest, public testing::WithParamInterface<MaskCase> {};

TEST_P(NewFilePermissions, FollowTheUmaskWithoutChangingIt) {
    syscall(SYS_umask, GetParam().mask);
    EXPECT_EQ(currentUmask(), GetParam().mask);
    EXPECT_EQ(writeThrough(folder / "new.ppm", "picture"), "");
    EXPECT_EQ(modeOf(folder / "new.ppm"), GetParam().expected);
    EXPECT_FALSE(umaskChanged) << "the umask was set, if only for a moment";
    EXPECT_EQ(static_cast<mode_t>(syscall(SYS_umask, 022)), GetParam().mask);
}

INSTANTIATE_TEST_SUITE_P(
    OutputFile, NewFilePermissions,
    testing::Values(MaskCase{"Usual", 022, 0644}, MaskCase{"GroupOnly", 027, 0640},
                    MaskCase{"Private", 077, 0600}, MaskCase{"Shared", 002, 0664}),
    [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST_F(OutputFileTest, AReplacedPictureKeepsItsPermissionBits) {
    std::ofstream(folder / "old.png") << "old";
    fs::permissions(folder / "old.png", fs::perms(0604));
    EXPECT_EQ(writeThrough(folder / "old.png", "new"), "");
    EXPECT_EQ(contents(folder / "old.png"), "new");
    EXPECT_EQ(modeOf(folder / "old.png"), 0604u);
}

// The owner's missing write bit refuses the picture even for root, whom
// permission bits do not stop.
TEST_F(OutputFileTest, AWriteProtectedPictureIsKept) {
    std::ofstream(folder / "keep.png") << "precious";
    fs::permissions(folder / "keep.png", fs::perms(0444));
    EXPECT_EQ(writeThrough(folder / "keep.png", "new"), "is write-protected");
    EXPECT_EQ(contents(folder / "keep.png"), "precious");
    EXPECT_EQ(modeOf(folder / "keep.png"), 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A named pipe stands for any target that is no regular file (/dev/null, /dev/stdout).
// A reader waits already, so that opening the pipe for writing does not block.
class PipeTarget : public OutputFileTest {
protected:
    void SetUp() override {
        OutputFileTest::SetUp();
        pipe = folder / "picture.ppm";
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }
    void TearDown() override {
        if (reader >= 0) {
            close(reader);
        }
        OutputFileTest::TearDown();
    }

    fs::path pipe;
    int reader = -1;
};

// The picture goes into the pipe, which is left in place, not replaced by a file of
// that name (which, for root, would have replaced a device itself).
TEST_F(PipeTarget, IsWrittenIntoAndStaysAPipe) {
    EXPECT_EQ(writeThrough(pipe, "P6 picture"), "");
    std::string received(32, '\0');
    const ssize_t count = read(reader, received.data(), received.size());
    received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    EXPECT_EQ(received, "P6 picture");
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// An output given up before its end removes nothing: the pipe is not a temporary file.
TEST_F(PipeTarget, AnAbandonedWriteLeavesItInPlace) {
    std::string error;
    {
        const auto output = OutputFile::create(pipe, error);
        ASSERT_NE(output, nullptr) << error;
        std::fputs("half a picture", output->stream());
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// A device that refuses the data reports it: the picture is not said to be written.
TEST_F(OutputFileTest, AFullDeviceIsAFailureAndStaysADevice) {
    const fs::path full = "/dev/full";
    if (!fs::is_character_file(full)) {
        GTEST_SKIP() << "no /dev/full device here";
    }
    EXPECT_EQ(writeThrough(full, std::string(1 << 16, 'x')), "No space left on device");
    EXPECT_TRUE(fs::is_character_file(full));
}

struct NameCase {
    const char* name;
    std::string fileName;
    bool accepted;
};

class NameLength : public OutputFileTest, public testing::WithParamInterface<NameCase> {};

// The temporary name's stem is cut short, so every name the file system takes works.
TEST_P(NameLength, EveryNameTheFolderTakesWorks) {
    const NameCase& c = GetParam();
    const std::string error = writeThrough(folder / c.fileName, "picture");
    if (c.accepted) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(contents(folder / c.fileName), "picture");
    } else {
        EXPECT_EQ(error, "the name of " + std::to_string(c.fileName.size()) +
                             " bytes is too long; the folder " + folder.string() +
                             " takes at most 255");
    }
    // Only the picture, and no temporary file, is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
              c.accepted ? 1 : 0);
}

std::string nameOfLength(std::size_t bytes, const std::string& filler = "n") {
    std::string stem;
    while (stem.size() + filler.size() + 4 <= bytes) {
        stem += filler;
    }
    stem.resize(bytes - 4, 'n');
    return stem + ".png";
}

INSTANTIATE_TEST_SUITE_P(
    OutputFile, NameLength,
    testing::Values(NameCase{"Short", "a.png", true},
                    NameCase{"TheOldLimit", nameOfLength(248), true},
                    NameCase{"TheLongest", nameOfLength(255), true},
                    NameCase{"TheLongestInUtf8", nameOfLength(255, "\xC3\xA9"), true},
                    NameCase{"OneByteTooLong", nameOfLength(256), false}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A name of two-byte letters is cut between letters, never inside one.
TEST_F(OutputFileTest, TheTemporaryNameKeepsWholeLetters) {
    const std::string letter = "\xC3\xA9";
    std::string fileName;
    for (int i = 0; i < 125; ++i) {
        fileName += letter;
    }
    fileName += ".png"; // 254 bytes
    std::string error;
    const auto output = OutputFile::create(folder / fileName, error);
    ASSERT_TRUE(output) << error;
    const std::string temporary = output->temporaryPath().filename().string();
    EXPECT_LE(temporary.size(), 255u);
    std::string expectedStart = ".";
    for (int i = 0; i < 123; ++i) {
        expectedStart += letter;
    }
    EXPECT_EQ(temporary.substr(0, expectedStart.size() + 1), expectedStart + ".") << temporary;
}

} // namespace
} // namespace rt
