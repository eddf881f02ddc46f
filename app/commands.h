// The command identifiers of the menu items and the keys that give the same
// commands, so that a key press and a menu choice take one path.
#pragma once

#include <optional>

#include "render/render_mode.h"
#include "shading/render_options.h"

namespace rt {

enum CommandId : int {
    OPEN_COMMAND = 100,
    QUIT_COMMAND = 110,
    SAVE_PICTURE_COMMAND = 120,
    LIVE_RELOAD_COMMAND = 130,
    SAVE_SCENE_COMMAND = 140,
    SAVE_SCENE_TEXT_COMMAND = 150,
    PREVIEW_COMMAND = 200,
    RENDER_COMMAND = 201,
    NORMALS_COMMAND = 202,
    DEPTH_COMMAND = 203,
    STOP_COMMAND = 204,
    SPECULAR_COMMAND = 300,
    AMBIENT_COMMAND = 301,
    REFLECTION_COMMAND = 302,
    TRANSMISSION_COMMAND = 303,
    ATTENUATION_COMMAND = 304,
    SHADOWS_OFF_COMMAND = 401,
    SHADOWS_HARD_COMMAND = 402,
    SHADOWS_SOFT_COMMAND = 403,
    ANTI_ALIAS_OFF_COMMAND = 501,
    ANTI_ALIAS_UNIFORM_COMMAND = 502,
    ANTI_ALIAS_JITTERED_COMMAND = 503,
    RESET_CAMERA_COMMAND = 600,
    SAVE_CAMERA_COMMAND = 601,
    SCENE_TEXT_COMMAND = 700,
};

// The command a typed character gives: o s q r p n d c e in either case, nothing else.
inline std::optional<CommandId> commandForCharacter(char32_t character) {
    switch (character) {
    case U'o':
    case U'O':
        return OPEN_COMMAND;
    case U's':
    case U'S':
        return SAVE_PICTURE_COMMAND;
    case U'q':
    case U'Q':
        return QUIT_COMMAND;
    case U'r':
    case U'R':
        return RENDER_COMMAND;
    case U'p':
    case U'P':
        return PREVIEW_COMMAND;
    case U'n':
    case U'N':
        return NORMALS_COMMAND;
    case U'd':
    case U'D':
        return DEPTH_COMMAND;
    case U'c':
    case U'C':
        return SAVE_CAMERA_COMMAND;
    case U'e':
    case U'E':
        return SCENE_TEXT_COMMAND;
    default:
        return std::nullopt;
    }
}

// The mode a render command starts; 200..203 map onto Preview..Depth.
inline std::optional<RenderMode> renderModeOf(int command) {
    if (command < PREVIEW_COMMAND || command > DEPTH_COMMAND) {
        return std::nullopt;
    }
    return static_cast<RenderMode>(command - PREVIEW_COMMAND);
}

} // namespace rt
