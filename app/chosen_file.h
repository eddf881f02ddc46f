// chosenFile: runs a configured file dialog and gives the file the user chose,
// the one tail that the open and the save dialogs share.
#pragma once

#include <optional>

#include <QString>

class QFileDialog;

namespace rt {

// Shows `dialog` modally; nothing when the user cancels.
std::optional<QString> chosenFile(QFileDialog& dialog);

} // namespace rt
