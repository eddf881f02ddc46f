// The picture save dialog: its settings, the suggested name, and asking the
// user for the name of the file to write.
#include "app/picture_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/chosen_file.h"
#include "app/render_mode_name.h"

namespace rt {

namespace {

// Ties a dialog filter's exact text to the extension a name typed under it should get.
struct PictureFilter {
    const char* filter;
    const char* suffix;
};

// One table feeds both the filters shown in the dialog and the lookup from a chosen filter back to
// its suffix, so the two cannot disagree. Its order is the order shown, PNG first.
constexpr PictureFilter PICTURE_FILTERS[] = {
    {PNG_FILE_FILTER, "png"},
    {PPM_FILE_FILTER, "ppm"},
    {PFM_FILE_FILTER, "pfm"},
    {EXR_FILE_FILTER, "exr"},
};

// Matches the filter text exactly. An unknown filter falls back to "png", the same suffix the
// dialog starts with.
QString suffixOfFilter(const QString& filter) {
    for (const PictureFilter& known : PICTURE_FILTERS) {
        if (filter == QLatin1String(known.filter)) {
            return QString::fromLatin1(known.suffix);
        }
    }
    return QStringLiteral("png");
}

} // namespace

// The mode name is lowered, so scene "/work/room.txt" in Render mode suggests
// "/work/room-render.png". completeBaseName keeps inner dots, so "a.b.txt" gives "a.b-render.png".
QString suggestedPicturePath(const QString& scenePath, RenderMode mode) {
    const QString modeName = QString::fromLatin1(renderModeName(mode)).toLower();
    if (scenePath.isEmpty()) {
        return QDir::current().absoluteFilePath(QStringLiteral("picture-%1.png").arg(modeName));
    }
    const QFileInfo scene(scenePath);
    return scene.absoluteDir().absoluteFilePath(
        QStringLiteral("%1-%2.png").arg(scene.completeBaseName(), modeName));
}

void configurePictureDialog(QFileDialog& dialog, const QString& suggestedPath) {
    dialog.setWindowTitle(QStringLiteral("Save Picture As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const PictureFilter& known : PICTURE_FILTERS) {
        filters.append(QString::fromLatin1(known.filter));
    }
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // The suffix follows the filter, so a bare name gets the format the user picked.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(suffixOfFilter(filter)); });
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // With an empty suggestion the dialog keeps its starting folder and no name is filled in.
    if (!suggestedPath.isEmpty()) {
        const QFileInfo suggestion(suggestedPath);
        dialog.setDirectory(suggestion.absolutePath());
        dialog.selectFile(suggestion.fileName());
    }
}

// The dialog lives on this call's stack. So the filterSelected lambda, which captures it by
// reference and is connected with the dialog as context, never outlives it.
std::optional<QString> choosePictureFile(QWidget* owner, const QString& suggestedPath) {
    QFileDialog dialog(owner);
    configurePictureDialog(dialog, suggestedPath);
    return chosenFile(dialog);
}

} // namespace rt
