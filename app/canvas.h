// Canvas: the main window's client area, painted from the off-screen image;
// grey where there is no picture, as before the first render, with an overlay
// (the selected object's outline) painted over it and never into the image.
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QWidget>

#include "render/offscreen_image.h"

namespace rt {

class Canvas : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb BACKGROUND = 0xff808080; // grey (128, 128, 128)

    static constexpr QRgb OVERLAY = 0xffffd700; // the outline's colour, a bright yellow

    explicit Canvas(const OffscreenImage& offscreenImage, QWidget* parent = nullptr);

    // Pixels of a width x height mask (row-major, 1 marks a pixel) painted in the
    // overlay colour over the picture's top-left corner, in device pixels.
    void setOverlay(const std::vector<std::uint8_t>& mask, int width, int height);
    void clearOverlay();
    bool hasOverlay() const { return !overlay_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const OffscreenImage& offscreenImage_;
    QImage picture_; // kept between paints; reallocated only when the size changes
    QImage overlay_; // transparent but for the marked pixels; null: none
};

} // namespace rt
