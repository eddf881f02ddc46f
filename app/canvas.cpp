// Painting the canvas: the off-screen image's rows converted straight into one
// kept QImage, drawn pixel for pixel at the top-left over the grey background.
#include "app/canvas.h"

#include <QPaintEvent>
#include <QPainter>

#include "render/pack_pixel.h"

namespace rt {

Canvas::Canvas(const OffscreenImage& offscreenImage, QWidget* parent)
    : QWidget(parent), offscreenImage_(offscreenImage) {
    // Every pixel is painted here, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
}

} // namespace rt
