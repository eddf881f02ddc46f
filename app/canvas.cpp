// Painting the canvas: the off-screen image's rows converted straight into one
// kept QImage, drawn pixel for pixel at the top-left over the grey background,
// and the overlay drawn over that.
#include "app/canvas.h"

#include <QPaintEvent>
#include <QPainter>

#include "render/pack_pixel.h"

namespace rt {

Canvas::Canvas(const OffscreenImage& offscreenImage, QWidget* parent)
    : QWidget(parent), offscreenImage_(offscreenImage) {
    // Every pixel is painted here, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The single-key commands are the picture's: it takes the focus by click or Tab.
    setFocusPolicy(Qt::StrongFocus);
}

void Canvas::setOverlay(const std::vector<std::uint8_t>& mask, int width, int height) {
    if (width <= 0 || height <= 0 ||
        mask.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        clearOverlay();
        return;
    }
    overlay_ = QImage(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(overlay_.scanLine(y));
        const std::uint8_t* marks = mask.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            line[x] = marks[x] != 0 ? OVERLAY : 0;
        }
    }
    update();
}

void Canvas::clearOverlay() {
    if (overlay_.isNull()) {
        return;
    }
    overlay_ = QImage();
    update();
}

void Canvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgb(BACKGROUND));
    const auto fit = [this](PictureSize size) {
        if (picture_.width() != size.width || picture_.height() != size.height) {
            picture_ = QImage(size.width, size.height, QImage::Format_RGB32);
        }
    };
    // A picture too large for the memory leaves picture_ null: nothing to copy into.
    const auto convert = [this](int y, std::span<const std::atomic<std::uint32_t>> row) {
        if (picture_.isNull()) {
            return;
        }
        auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        for (const auto& word : row) {
            const std::uint32_t pixel = word.load(std::memory_order_relaxed);
            *line++ = qRgb(redOf(pixel), greenOf(pixel), blueOf(pixel));
        }
    };
    const auto size = offscreenImage_.readRows(fit, convert);
    if (size && !picture_.isNull()) {
        // Rendered in device pixels and drawn one to one, so it is sharp on a scaled
        // display; a resized window shows the same picture, unscaled.
        picture_.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(QPoint(0, 0), picture_);
    }
    if (!overlay_.isNull()) {
        overlay_.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(QPoint(0, 0), overlay_);
    }
}

} // namespace rt
