#pragma once
// The X screen made smaller for a test, as a user's smaller monitor: RandR sets the output's mode
// and the screen's size (Xvfb allows any size up to the one it started with), GDK follows, and
// the destructor puts the screen back. X's headers stay in the source: their macros (None,
// Status, Bool) clash with the toolkit's and GoogleTest's names.

#include <memory>

class SmallerScreen {
public:
    SmallerScreen(int width, int height);
    ~SmallerScreen();
    SmallerScreen(const SmallerScreen&) = delete;
    SmallerScreen& operator=(const SmallerScreen&) = delete;

    // False when the display has no RandR or refused the size; the screen is then unchanged.
    bool isSet() const { return set; }

private:
    struct State;
    std::unique_ptr<State> state;
    bool set = false;
};
