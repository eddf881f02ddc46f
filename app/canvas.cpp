// Painting the canvas: a copy of the off-screen image, converted to a QImage,
// drawn at the top-left over the grey background.
#include "app/canvas.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "render/pack_pixel.h"

namespace rt {

namespace {

QImage toImage(const std::vector<std::uint32_t>& pixels, PictureSize size) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    for (int y = 0; y < size.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * size.width;
        for (int x = 0; x < size.width; ++x) {
            line[x] = qRgb(redOf(row[x]), greenOf(row[x]), blueOf(row[x]));
        }
    }
    return image;
}

} // namespace

Canvas::Canvas(const OffscreenImage& offscreenImage, QWidget* parent)
    : QWidget(parent), offscreenImage_(offscreenImage) {
    // Every pixel is painted here, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgb(BACKGROUND));
    if (const auto size = offscreenImage_.copyPixels(pixels_)) {
        // Drawn at its own size: a resized window shows the same picture, unscaled.
        painter.drawImage(QPoint(0, 0), toImage(pixels_, *size));
    }
}

} // namespace rt
