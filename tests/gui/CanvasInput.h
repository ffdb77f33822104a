#pragma once
// Mouse and key events sent straight to a canvas's handler, as the toolkit delivers them.

#include <wx/event.h>
#include <wx/window.h>

// The buttons a motion event reports as held; a press reports its own button as held.
enum class Held { none, left, middle, right };

inline void send(wxWindow* window, wxEvent& event)
{
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

inline void mouse(wxWindow* window, wxEventType type, int x, int y, Held held = Held::none)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = type == wxEVT_LEFT_DOWN || held == Held::left;
    event.m_middleDown = type == wxEVT_MIDDLE_DOWN || held == Held::middle;
    event.m_rightDown = type == wxEVT_RIGHT_DOWN || held == Held::right;
    send(window, event);
}

inline void wheel(wxWindow* window, int x, int y, int rotation)
{
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_x = x;
    event.m_y = y;
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    send(window, event);
}

inline void key(wxWindow* window, int code, wxEventType type = wxEVT_KEY_DOWN)
{
    wxKeyEvent event(type);
    event.m_keyCode = code;
    send(window, event);
}
