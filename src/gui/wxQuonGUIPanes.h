#pragma once
// The frame's panes hidden at start, made when first asked for: building all of them held the
// first frame back by a fifth of a second. Until made, a pane's place in the dock manager holds an
// empty placeholder window, so the panes' order, captions and docking are those of the start.

#include <functional>
#include <string>
#include <utility>
#include <vector>

class wxWindow;

class FramePanes {
public:
    // Makes the pane's window and puts it in the placeholder's place.
    using Maker = std::function<wxWindow*()>;

    void add(const std::string& name, Maker make);
    // The pane's window, or null while it is unmade.
    wxWindow* ifMade(const std::string& name) const;
    // The pane's window, made now if it was not yet.
    wxWindow& get(const std::string& name);
    // Makes the pane when it is one of these and unmade; other names are left alone.
    void make(const std::string& name);

private:
    struct Slot {
        std::string name;
        Maker make;
        wxWindow* window = nullptr;
    };
    const Slot& slot(const std::string& name) const;
    Slot& slot(const std::string& name) { return const_cast<Slot&>(std::as_const(*this).slot(name)); }

    std::vector<Slot> slots;
};

// One pane of FramePanes as the frame's member: dereferencing it makes the pane (a command, a test
// or another pane asks for it); ifMade() and refreshIfMade() leave an unmade pane unmade.
template <class Pane>
class LazyPane {
public:
    LazyPane(FramePanes& panes, const char* name) : panes(panes), name(name) {}

    Pane* ifMade() const { return static_cast<Pane*>(panes.ifMade(name)); }
    Pane& get() const { return static_cast<Pane&>(panes.get(name)); }
    Pane* operator->() const { return &get(); }
    Pane& operator*() const { return get(); }
    operator Pane*() const { return &get(); }

    // An unmade pane reads the model when it is made, so there is nothing to refresh.
    void refreshIfMade() const
    {
        if (Pane* pane = ifMade())
            pane->refresh();
    }

private:
    FramePanes& panes;
    const char* name;
};
