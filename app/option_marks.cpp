// The option items' marks: five lighting switches and two groups of one choice
// each, all mirrored from the flags.
#include "app/option_marks.h"

#include <utility>

#include <QAction>

#include "app/commands.h"

namespace rt {

// Returns the address of the flag inside `options` itself, so a caller switches the very flag the
// render workers read. The pointer stays valid as long as `options` does.
std::atomic<bool>* lightingFlag(RenderOptions& options, int identifier) {
    switch (identifier) {
    case SPECULAR_COMMAND:
        return &options.specular;
    case AMBIENT_COMMAND:
        return &options.ambient;
    case REFLECTION_COMMAND:
        return &options.reflection;
    case TRANSMISSION_COMMAND:
        return &options.transmission;
    case ATTENUATION_COMMAND:
        return &options.attenuation;
    default:
        return nullptr;
    }
}

void showOptionMarks(const MenuActions& actions, RenderOptions& options) {
    // Each identifier listed here has a case in lightingFlag, so the dereference below never meets
    // its null result. A new lighting item needs a case there before it is listed here.
    for (int identifier : {SPECULAR_COMMAND, AMBIENT_COMMAND, REFLECTION_COMMAND,
                           TRANSMISSION_COMMAND, ATTENUATION_COMMAND}) {
        actions.at(identifier)->setChecked(*lightingFlag(options, identifier));
    }
    // The pairs hold references to the flags, since atomics cannot be copied. Each mark reads its
    // flag's value at the moment setChecked is called.
    const std::pair<int, const std::atomic<bool>&> groups[] = {
        {SHADOWS_OFF_COMMAND, options.shadowsOff},
        {SHADOWS_HARD_COMMAND, options.shadowsHard},
        {SHADOWS_SOFT_COMMAND, options.shadowsSoft},
        {ANTI_ALIAS_OFF_COMMAND, options.antiAliasOff},
        {ANTI_ALIAS_UNIFORM_COMMAND, options.antiAliasUniform},
        {ANTI_ALIAS_JITTERED_COMMAND, options.antiAliasJittered},
    };
    for (const auto& [identifier, flag] : groups) {
        actions.at(identifier)->setChecked(flag);
    }
}

} // namespace rt
