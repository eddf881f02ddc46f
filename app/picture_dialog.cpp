// The picture save dialog: its settings, and asking the user for the name of
// the file to write.
#include "app/picture_dialog.h"

#include <QFileDialog>

namespace rt {

void configurePictureDialog(QFileDialog& dialog) {
    dialog.setWindowTitle(QStringLiteral("Save Picture As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QString::fromLatin1(PNG_FILE_FILTER), QString::fromLatin1(PPM_FILE_FILTER)});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // The suffix follows the filter, so a bare name gets the format the user picked.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(f == QString::fromLatin1(PPM_FILE_FILTER) ? QStringLiteral("ppm")
                                                                          : QStringLiteral("png"));
    });
    dialog.setOption(QFileDialog::DontUseNativeDialog);
}

std::optional<QString> choosePictureFile(QWidget* owner) {
    QFileDialog dialog(owner);
    configurePictureDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace rt
