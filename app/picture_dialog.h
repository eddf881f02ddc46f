// The save dialog for pictures: PNG or PPM, the extension of the chosen filter
// appended to a name typed without one.
#pragma once

#include <optional>

#include <QString>

class QFileDialog;
class QWidget;

namespace rt {

inline constexpr const char* PNG_FILE_FILTER = "PNG Pictures (*.png)";
inline constexpr const char* PPM_FILE_FILTER = "PPM Pictures (*.ppm)";

// Gives the dialog its title, the save mode, both filters and the default suffix.
void configurePictureDialog(QFileDialog& dialog);

// Shows the dialog, modal to `owner`; nothing when the user cancels.
std::optional<QString> choosePictureFile(QWidget* owner);

} // namespace rt
