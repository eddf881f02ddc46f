// The scene file dialog: its settings, and asking the user for one existing
// scene file.
#include "app/scene_dialog.h"

#include <QFileDialog>

#include "app/chosen_file.h"
#include "app/model_opening.h"

namespace rt {

void configureSceneDialog(QFileDialog& dialog) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QString::fromLatin1(SCENE_FILE_FILTER), QString::fromLatin1(MODEL_FILE_FILTER)});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Qt's own dialog behaves the same on every desktop, and under a bare X server.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
}

std::optional<QString> chooseSceneFile(QWidget* owner) {
    QFileDialog dialog(owner);
    configureSceneDialog(dialog);
    return chosenFile(dialog);
}

void configureSceneSaveDialog(QFileDialog& dialog) {
    dialog.setWindowTitle(QStringLiteral("Save Scene As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromLatin1(SCENE_FILE_FILTER));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
}

std::optional<QString> chooseSceneSaveFile(QWidget* owner) {
    QFileDialog dialog(owner);
    configureSceneSaveDialog(dialog);
    return chosenFile(dialog);
}

} // namespace rt
