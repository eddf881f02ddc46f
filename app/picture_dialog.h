// The save dialog for pictures: PNG, PPM, PFM or OpenEXR, the extension of the
// chosen filter appended to a name typed without one.
#pragma once

#include <optional>

#include <QString>

#include "render/render_mode.h"

class QFileDialog;
class QWidget;

namespace rt {

inline constexpr const char* PNG_FILE_FILTER = "PNG Pictures (*.png)";
inline constexpr const char* PPM_FILE_FILTER = "PPM Pictures (*.ppm)";
inline constexpr const char* PFM_FILE_FILTER = "PFM Pictures (*.pfm)";
inline constexpr const char* EXR_FILE_FILTER = "OpenEXR Pictures (*.exr)";

// Where a picture of `mode` is suggested to go: `<scene>-<mode>.png` beside the
// scene file, or `picture-<mode>.png` in the current folder when no scene is open.
QString suggestedPicturePath(const QString& scenePath, RenderMode mode);

// Gives the dialog its title, the save mode, the filters and the default suffix,
// and, when given, the suggested folder and name.
void configurePictureDialog(QFileDialog& dialog, const QString& suggestedPath = {});

// Shows the dialog, modal to `owner`; nothing when the user cancels.
std::optional<QString> choosePictureFile(QWidget* owner, const QString& suggestedPath);

} // namespace rt
