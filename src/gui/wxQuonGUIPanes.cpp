/*
 * Keeps the panes' names and makers in the order added, and makes each window once, on its first
 * request, through get().
 */
#include "gui/wxQuonGUIPanes.h"

#include <wx/debug.h>

void FramePanes::add(const std::string& name, Maker make)
{
    slots.push_back({name, std::move(make)});
}

const FramePanes::Slot& FramePanes::slot(const std::string& name) const
{
    for (const Slot& s : slots)
        if (s.name == name)
            return s;
    wxFAIL_MSG("no such pane");
    return slots.front();
}

wxWindow* FramePanes::ifMade(const std::string& name) const
{
    return slot(name).window;
}

wxWindow& FramePanes::get(const std::string& name)
{
    Slot& s = slot(name);
    if (!s.window)
        s.window = s.make();
    return *s.window;
}

void FramePanes::make(const std::string& name)
{
    // The name is checked first because slot() reports a failure on a name that was never added.
    for (const Slot& s : slots)
        if (s.name == name) {
            get(name);
            return;
        }
}
