#pragma once
// The command tables of the panes' buttons: each button id runs one named method of its pane, as
// the frame's menu commands do. A command that cannot act says why in the status bar itself.

#include <vector>

template <class Pane>
struct PaneCommand {
    int id;
    void (Pane::*run)();
};

// Runs the command of a button id; false for an id the table does not have.
template <class Pane>
bool runPaneCommand(const std::vector<PaneCommand<Pane>>& table, Pane& pane, int id)
{
    for (const PaneCommand<Pane>& command : table)
        if (command.id == id) {
            (pane.*command.run)();
            return true;
        }
    return false;
}
