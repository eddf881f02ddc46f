// The file-open dialog for scene files (*.txt) and models (*.obj, *.ply):
// existing files only, "txt" appended to a name typed without an extension.
#pragma once

#include <optional>

#include <QString>

class QFileDialog;
class QWidget;

namespace rt {

inline constexpr const char* SCENE_FILE_FILTER = "Vostrel Scene Files (*.txt)";

// Gives the dialog the filter, the existing-file mode and the default suffix.
void configureSceneDialog(QFileDialog& dialog);

// Shows the dialog, modal to `owner`; nothing when the user cancels.
std::optional<QString> chooseSceneFile(QWidget* owner);

// The save dialog for File > Save Scene As...: scene files, "txt" appended to a
// name typed without an extension.
void configureSceneSaveDialog(QFileDialog& dialog);
std::optional<QString> chooseSceneSaveFile(QWidget* owner);

} // namespace rt
