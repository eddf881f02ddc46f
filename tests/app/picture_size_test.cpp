// Windows larger than the largest picture: the picture is capped and the status
// bar says so; a picture that the memory cannot hold is a message, never a crash.
#include <sys/resource.h>

#include <fstream>
#include <string>

#include <QSignalSpy>

#include "app/canvas.h"
#include "app_test_support.h"
#include "render/picture_limits.h"

using namespace rt;
using namespace rt::test;

namespace {

// The sanitizers reserve vast address space and report a failed allocation
// instead of throwing, so a limit on the address space cannot stand for a
// machine short of memory there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// The process's address space now, in bytes.
std::uint64_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmSize:") {
            std::uint64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// While it lives, the process may take only `headroom` more bytes of address space.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::uint64_t headroom) {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = addressSpaceInUse() + headroom;
        setrlimit(RLIMIT_AS, &limited);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }

private:
    rlimit saved_{};
};

constexpr std::uint64_t HEADROOM = 64u << 20;
constexpr int UNAFFORDABLE_SIDE = 8192; // a square picture of 256 MiB

bool samePicture(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

} // namespace

class PictureSizeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Scene> scene;
    std::unique_ptr<RenderOptions> options;
    std::unique_ptr<MainWindow> window;

    void waitForFrame(char key) {
        QSignalSpy ended(window.get(), &MainWindow::frameEnded);
        QTest::keyClick(window.get(), key);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    }

    // Resizes the window so that its canvas is `width` x `height` pixels.
    void resizeCanvas(int width, int height) {
        const QSize frame = window->size() - window->canvas().size();
        window->resize(frame.width() + width, frame.height() + height);
        QTRY_COMPARE(window->canvas().size(), QSize(width, height));
    }

private slots:
    void init() {
        scene = std::make_unique<Scene>();
        options = std::make_unique<RenderOptions>();
        window = std::make_unique<MainWindow>(*scene, *options);
        window->setSceneFileChooser([](QWidget*) { return std::optional<QString>(); });
        window->setPictureFileChooser([](QWidget*) { return std::optional<QString>(); });
        addFacingSphere(*scene);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    // Too wide for the largest picture, but few pixels: quick to draw.
    void aWindowWiderThanTheLargestPictureRendersTheLargest() {
        resizeCanvas(MAX_PICTURE_SIDE + 7232, 120);
        waitForFrame('p');
        const Picture picture = pictureOf(*window);
        QCOMPARE(picture.width, MAX_PICTURE_SIDE);
        QCOMPARE(picture.height, 120);
        const PictureSize fitted = fitPicture(MAX_PICTURE_SIDE, 120, scene->camera.aspectRatio);
        const QString note =
            QStringLiteral("; the window is larger than the largest picture; rendering %1 x %2")
                .arg(QString::number(fitted.width), QString::number(fitted.height));
        QVERIFY2(window->statusText().endsWith(note), qPrintable(window->statusText()));
        // Back within the limits, the note goes.
        resizeCanvas(300, 200);
        waitForFrame('p');
        QVERIFY2(!window->statusText().contains(QStringLiteral("larger")),
                 qPrintable(window->statusText()));
        QCOMPARE(pictureOf(*window).width, 300);
    }

    void aPictureTheMemoryCannotHoldKeepsTheOldOne() {
        if (SANITIZED) {
            QSKIP("a limit on the address space does not work under the sanitizers");
        }
        waitForFrame('n');
        const Picture old = pictureOf(*window);
        QVERIFY(old.exists());
        resizeCanvas(UNAFFORDABLE_SIDE, UNAFFORDABLE_SIDE);
        {
            const AddressSpaceLimit limit(HEADROOM);
            QTest::keyClick(window.get(), 'p');
            // Held until any frame has ended: a frame that tried to make the
            // picture itself would meet the limit too.
            QTRY_VERIFY_WITH_TIMEOUT(!window->busy(), 60000);
        }
        QCOMPARE(window->statusText(),
                 QStringLiteral("Not enough memory for a 8192 x 8192 picture; the old picture is "
                                "kept"));
        QVERIFY(menusShowBusy(*window, false));
        QVERIFY(samePicture(pictureOf(*window), old));
        QCOMPARE(window->renderMode(), RenderMode::Normals);
        // With a window the memory can hold, rendering goes on as before.
        resizeCanvas(200, 200);
        waitForFrame('p');
        QCOMPARE(pictureOf(*window).width, 200);
    }

    // The off-screen image was made, but the canvas's copy of it cannot be.
    void theCanvasPaintsGreyWhereItCannotHoldThePicture() {
        if (SANITIZED) {
            QSKIP("a limit on the address space does not work under the sanitizers");
        }
        OffscreenImage image;
        image.startFrame(UNAFFORDABLE_SIDE, UNAFFORDABLE_SIDE);
        image.setPixel(0, 0, 0xffffffu);
        Canvas canvas(image);
        canvas.resize(16, 16);
        QImage shown(16, 16, QImage::Format_RGB32);
        shown.fill(Qt::black);
        {
            const AddressSpaceLimit limit(HEADROOM);
            canvas.render(&shown);
        }
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                QCOMPARE(shown.pixel(x, y), Canvas::BACKGROUND);
            }
        }
    }
};

QTEST_MAIN(PictureSizeTest)
#include "picture_size_test.moc"
