// Running a file dialog to its end and taking the first selected file: the
// dialogs here select one file at a time.
#include "app/chosen_file.h"

#include <QFileDialog>

namespace rt {

std::optional<QString> chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace rt
