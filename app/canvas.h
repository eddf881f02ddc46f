// Canvas: the main window's client area, painted from the off-screen image;
// grey where there is no picture, as before the first render.
#pragma once

#include <QImage>
#include <QWidget>

#include "render/offscreen_image.h"

namespace rt {

class Canvas : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb BACKGROUND = 0xff808080; // grey (128, 128, 128)

    explicit Canvas(const OffscreenImage& offscreenImage, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const OffscreenImage& offscreenImage_;
    QImage picture_; // kept between paints; reallocated only when the size changes
};

} // namespace rt
