#pragma once
// The frame's command ids with the file dialog each one asks with and the File submenu that
// carries it. The menus take their labels from here, the command handler its dialogs.

#include <cstddef>

enum class CommandDialog { none, open, save };
// Where the File menu shows a command: among its first six items, in a submenu, or nowhere.
enum class CommandMenu { top, open, save, exportMenu, none };

struct FrameCommand {
    int id;
    CommandDialog dialog;
    // Null for the default titles "Choose a file" and "Save file".
    const char* title;
    const char* wildcard;
    CommandMenu menu;
};

// Null for an id that is no command of the frame.
const FrameCommand* findFrameCommand(int id);
const FrameCommand* frameCommandsBegin();
const FrameCommand* frameCommandsEnd();
