// The menu table in on-screen order, with the identifiers each item carries,
// and the construction of the drop-downs from it.
#include "app/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/commands.h"

namespace rt {

namespace {

struct MenuItem {
    const char* text; // nullptr: a separator
    int identifier;
    bool checkable;
};

struct DropDown {
    const char* title;
    std::initializer_list<MenuItem> items;
};

// "Render - r" comes before "Preview - p": the order on screen is not the
// order of the identifiers. The File menu's column break is a separator here.
const DropDown MAIN_MENU[] = {
    {"File",
     {{"Open - o", OPEN_COMMAND, false},
      {"Save Picture As... - s", SAVE_PICTURE_COMMAND, false},
      {"Save Scene - ctrl+s", SAVE_SCENE_TEXT_COMMAND, false},
      {"Save Scene As...", SAVE_SCENE_COMMAND, false},
      {"Live Reload", LIVE_RELOAD_COMMAND, true},
      {nullptr, 0, false},
      {"Quit - q", QUIT_COMMAND, false}}},
    {"Render",
     {{"Render - r", RENDER_COMMAND, false},
      {"Preview - p", PREVIEW_COMMAND, false},
      {"Normals - n", NORMALS_COMMAND, false},
      {"Depth - d", DEPTH_COMMAND, false},
      {"Stop Rendering - esc", STOP_COMMAND, false}}},
    {"Shadows",
     {{"Off", SHADOWS_OFF_COMMAND, true},
      {"Hard", SHADOWS_HARD_COMMAND, true},
      {"Soft", SHADOWS_SOFT_COMMAND, true}}},
    {"Options",
     {{"Specular", SPECULAR_COMMAND, true},
      {"Ambient", AMBIENT_COMMAND, true},
      {"Reflection", REFLECTION_COMMAND, true},
      {"Transmission", TRANSMISSION_COMMAND, true},
      {"Attenuation", ATTENUATION_COMMAND, true}}},
    {"Anti-Aliasing",
     {{"Off", ANTI_ALIAS_OFF_COMMAND, true},
      {"Uniform", ANTI_ALIAS_UNIFORM_COMMAND, true},
      {"Jittered", ANTI_ALIAS_JITTERED_COMMAND, true}}},
    {"Camera",
     {{"Reset Camera - home", RESET_CAMERA_COMMAND, false},
      {"Save Camera to Scene - c", SAVE_CAMERA_COMMAND, false}}},
    {"View", {{"Scene Text - e", SCENE_TEXT_COMMAND, true}}},
};

} // namespace

MenuActions buildMainMenu(QMenuBar& menuBar) {
    MenuActions actions;
    for (const DropDown& dropDown : MAIN_MENU) {
        QMenu* menu = menuBar.addMenu(QString::fromLatin1(dropDown.title));
        for (const MenuItem& item : dropDown.items) {
            if (item.text == nullptr) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromLatin1(item.text));
            action->setData(item.identifier);
            action->setCheckable(item.checkable);
            actions[item.identifier] = action;
        }
    }
    return actions;
}

} // namespace rt
