// Formats a model file's problems with their place, in the shapes that editors
// and terminals turn into links.
#include "models/model_problem.h"

namespace rt {

std::string describeModelProblem(std::string_view file, ModelPlace place, std::string_view severity,
                                 std::string_view message) {
    std::string text(file);
    switch (place.kind) {
    case ModelPlace::Kind::Line:
        text += ':' + std::to_string(place.value) + ": " + std::string(severity) + ": ";
        break;
    case ModelPlace::Kind::Byte:
        text += ": " + std::string(severity) + " at byte " + std::to_string(place.value) + ": ";
        break;
    case ModelPlace::Kind::File:
        text += ": " + std::string(severity) + ": ";
        break;
    }
    text += message;
    return text;
}

} // namespace rt
