// Opening a model in the window. Its warnings (ignored MTL statements, dropped
// faces) are no load problem: the model is all there, as raytracer-import says.
#include "app/model_opening.h"

#include <QFile>
#include <QFileInfo>

#include <new>

#include "models/model_import.h"

namespace rt {

// Compares only the part after the last dot, ignoring letter case. So "Spider.OBJ" counts, while
// "model.obj.txt" does not. A folder named "x.obj" passes too, since only the name is looked at.
bool isModelPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QStringLiteral("obj"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QStringLiteral("ply"), Qt::CaseInsensitive) == 0;
}

// The scene is replaced only after the import and the hierarchy build have both succeeded. On a
// ModelError or an allocation failure it is reset instead, so the caller never gets a half-built
// model. Summary and problem are not both filled.
ModelOpening openModel(const QString& path, Scene& scene) {
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    ModelOpening opening;
    try {
        ImportedModel model = importModelFile(file, {});
        buildAccelerator(model.scene);
        scene = std::move(model.scene);
        // Uses the singular word only for exactly one: 1 gives "1 polygon", while 0 and 2 give "0
        // polygons" and "2 polygons".
        const auto count = [](std::uint64_t n, const char* one, const char* many) {
            return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
        };
        opening.summary = QFileInfo(path).fileName() + QStringLiteral(": ") +
                          count(model.summary.polygons, "polygon", "polygons") +
                          QStringLiteral(", ") +
                          count(model.summary.materials, "material", "materials");
    } catch (const ModelError& error) {
        resetScene(scene);
        opening.problem = QString::fromStdString(error.what());
    } catch (const std::bad_alloc&) {
        resetScene(scene);
        opening.problem = QFileInfo(path).fileName() + QStringLiteral(": not enough memory");
    }
    return opening;
}

} // namespace rt
