// The scene file dialog: its settings, and asking the user for one existing
// scene file.
#include "app/scene_dialog.h"

#include <QFileDialog>

#include "app/chosen_file.h"

namespace rt {

void configureSceneDialog(QFileDialog& dialog) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromLatin1(SCENE_FILE_FILTER));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Qt's own dialog behaves the same on every desktop, and under a bare X server.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
}

std::optional<QString> chooseSceneFile(QWidget* owner) {
    QFileDialog dialog(owner);
    configureSceneDialog(dialog);
    return chosenFile(dialog);
}

} // namespace rt
