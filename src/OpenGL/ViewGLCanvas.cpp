#include "OpenGL/ViewGLCanvas.h"

#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "OpenGL/ViewCamera.h"

#include <wx/dcclient.h>
#include <wx/weakref.h>

#include <algorithm>
#include <vector>

namespace {

int paintHolds = 0;
// The views that missed a paint or a resize while held; a view closed meanwhile drops out.
std::vector<wxWeakRef<ViewGLCanvas>> heldCanvases;

void noteHeldCanvas(ViewGLCanvas* canvas)
{
    for (const wxWeakRef<ViewGLCanvas>& held : heldCanvases)
        if (held.get() == canvas)
            return;
    heldCanvases.emplace_back(canvas);
}

// The toolkit's default visual may have no depth buffer at all: ask for depth and stencil.
wxGLAttributes canvasAttributes()
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
    return attributes;
}

} // namespace

ViewGLCanvas::ViewGLCanvas(wxWindow* parent, wxWindowID id, const wxSize& size, const wxPoint& position)
    : wxGLCanvas(parent, canvasAttributes(), id, position, size, wxFULL_REPAINT_ON_RESIZE, "GLCanvas"),
      settleTimer_(this, NewControlId())
{
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { settle(); }, settleTimer_.GetId());
}

void ViewGLCanvas::settle()
{
    viewMoving_ = false;
    if (lastFrameCoarse_)
        refreshNow();
}

bool ViewGLCanvas::makeContextCurrent()
{
    // The toolkit refuses (and complains) before the canvas has its own X window. A view made
    // hidden after the frame is on screen has one at once: until first shown it makes no context
    // either, as a view made hidden with the frame (the Veronese view draws off screen meanwhile).
    if (GetXWindow() == 0 || (!context && !IsShownOnScreen()))
        return false;
    // Made at the first use: the views hidden at start (the glyph views, the Veronese view) cost
    // the first frame nothing.
    if (!context)
        context = std::make_unique<wxGLContext>(this);
    return context->IsOK() && context->SetCurrent(*this);
}

void ViewGLCanvas::getClientSize(int& width, int& height) const
{
    GetClientSize(&width, &height);
}

void ViewGLCanvas::refreshNow()
{
    Refresh(true);
    Update();
}

void ViewGLCanvas::refreshFromAnyThread()
{
    // The queued call is dropped with the canvas should it go first.
    CallAfter([this] { Refresh(false); });
}

void ViewGLCanvas::refreshLater()
{
    Refresh(false);
}

ViewGLCanvas::StartSize ViewGLCanvas::startSize() const
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    return {std::min(w, h), w, h};
}

bool ViewGLCanvas::alternativeScheme()
{
    return programUiMode != 0;
}

void ViewGLCanvas::noteViewMove()
{
    if (!coarserWhileMoving)
        return;
    viewMoving_ = true;
    settleTimer_.StartOnce(settleDelayMs);
}

void ViewGLCanvas::showFrame()
{
    SwapBuffers();
    ++framesShown_;
    lastFrameCoarse_ = viewMoving_;
    if (followedScene)
        followedRenders_ = followedScene->renderCount;
}

void ViewGLCanvas::holdPaints()
{
    ++paintHolds;
}

void ViewGLCanvas::releasePaints()
{
    if (--paintHolds > 0)
        return;
    std::vector<wxWeakRef<ViewGLCanvas>> missed;
    missed.swap(heldCanvases);
    for (const wxWeakRef<ViewGLCanvas>& held : missed) {
        ViewGLCanvas* canvas = held.get();
        if (!canvas)
            continue;
        if (canvas->sizeMissed) {
            canvas->sizeMissed = false;
            int w = 0, h = 0;
            canvas->GetClientSize(&w, &h);
            if (canvas->IsShown() && canvas->GetParent()->IsShown() && canvas->makeContextCurrent())
                canvas->resizeScene(w, h);
        }
        canvas->Refresh(false);
    }
}

bool ViewGLCanvas::paintsHeld()
{
    return paintHolds > 0;
}

void ViewGLCanvas::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (paintsHeld()) {
        noteHeldCanvas(this);
        return;
    }
    if (!makeContextCurrent())
        return;
    const bool hadPainter = panelPainter() != nullptr;
    // The first frame comes at the detail of a moving view and the full one at once after it, as
    // after a turn: the full-detail tubes of the start-up curves do not hold up the first frame.
    const bool coarseFirst = coarserWhileMoving && framesShown() == 0;
    if (coarseFirst)
        viewMoving_ = true;
    renderScene();
    showFrame();
    if (coarseFirst) {
        viewMoving_ = false;
        CallAfter([this] {
            // Unless a move began meanwhile: its own stop settles the view.
            if (!viewMoving_)
                settle();
        });
    }
    if (framesShown() == 1)
        firstFrameShown();
    // The panels' controls of painter switches could not show the painter before it existed.
    if (!hadPainter && panelPainter())
        CallAfter([this] { refreshAllPanels(); });
}

void ViewGLCanvas::onSize(wxSizeEvent& event)
{
    event.Skip();
    if (paintsHeld()) {
        sizeMissed = true;
        noteHeldCanvas(this);
        return;
    }
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (IsShown() && GetParent()->IsShown() && makeContextCurrent())
        resizeScene(w, h);
}

void ViewGLCanvas::onIdle(wxIdleEvent&)
{
    if (paintsHeld() || !followedScene || followedScene->renderCount == followedRenders_ || !IsShownOnScreen())
        return;
    // Noted before the paint: a paint that cannot draw is not tried again on every idle event.
    followedRenders_ = followedScene->renderCount;
    refreshNow();
}

void ViewGLCanvas::captureMouse()
{
    if (!HasCapture())
        CaptureMouse();
}

void ViewGLCanvas::releaseMouse()
{
    if (HasCapture())
        ReleaseMouse();
}

void ViewGLCanvas::beginDrag(int x, int y, int button)
{
    lastMouseX = x;
    lastMouseY = y;
    dragButton = button;
    captureMouse();
}

void ViewGLCanvas::onMouse(wxMouseEvent& event)
{
    if (!mouseEnabled)
        return;
    SetFocus();
    if (!ready)
        return;
    const bool alternative = alternativeScheme();
    const int x = event.GetX(), y = event.GetY();
    if (event.LeftDown()) {
        leftDown = true;
        if (alternative) {
            editing = editPress(x, y, false);
            beginDrag(x, y, 2);
        } else {
            lastMouseX = x;
            lastMouseY = y;
            dragButton = 0;
            if (captureTurns)
                captureMouse();
            camera().beginTurn(x, y);
        }
        refreshNow();
    } else if (event.LeftUp()) {
        if (alternative)
            editRelease(false);
        leftDown = false;
        editing = false;
        releaseMouse();
        leftReleased();
    } else if (event.RightDown()) {
        if (alternative) {
            editing = editPress(x, y, true);
            beginDrag(x, y, 2);
            refreshNow();
        } else {
            pressRight(x, y);
        }
    } else if (event.RightUp()) {
        if (alternative) {
            lastMouseX = x;
            lastMouseY = y;
            editRelease(true);
            editing = false;
            releaseMouse();
        } else {
            releaseRight(x, y);
        }
    } else if (event.MiddleDown()) {
        beginDrag(x, y, 1);
    } else if (event.MiddleUp()) {
        releaseMouse();
    } else if (event.IsButton()) {
        // Double clicks and the extra buttons: at most the panels are refreshed.
    } else if (event.Dragging()) {
        if (dragButton == 0) {
            // A drag the left button did not start turns nothing.
            if (turnsByDrag()) {
                if (!leftDown)
                    return;
                noteViewMove();
                turnView(x, y, false);
            }
        } else if (dragButton == 1) {
            noteViewMove();
            if (alternative)
                panView(x - lastMouseX, y - lastMouseY);
            else
                dragPan(x - lastMouseX, y - lastMouseY);
        } else {
            pointerDrag(x, y);
        }
        lastMouseX = x;
        lastMouseY = y;
    } else if (event.GetWheelRotation() != 0) {
        const double delta = wheelZoomPerNotch * (event.GetWheelRotation() / 120.0f);
        noteViewMove();
        if (alternative)
            zoomView(delta);
        else
            wheelZoom(delta);
    } else {
        return;
    }
    if (alternative || panelsFollowEveryMouseEvent)
        refreshAllPanels();
}

void ViewGLCanvas::keyStep(int dx, int dy)
{
    ViewCamera& view = camera();
    const int w2 = view.windowWidth / 2, h2 = view.windowHeight / 2;
    view.beginTurn(w2, h2);
    noteViewMove();
    turnView(w2 + dx, h2 + dy, true);
}

void ViewGLCanvas::keyPan(int dx, int dy)
{
    noteViewMove();
    panView(dx, dy);
}

void ViewGLCanvas::setModifier(int keyCode, bool down)
{
    ViewCamera::ModifierKey key;
    bool* flag;
    switch (keyCode) {
    case WXK_SHIFT:
        key = ViewCamera::ModifierKey::Shift;
        flag = &shiftDown;
        break;
    case WXK_ALT:
        key = ViewCamera::ModifierKey::Alt;
        flag = &altDown;
        break;
    case WXK_CONTROL:
        key = ViewCamera::ModifierKey::Control;
        flag = &controlDown;
        break;
    default: return;
    }
    *flag = down;
    camera().setModifier(key, down);
}

void ViewGLCanvas::onKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (!viewKey(code)) {
        switch (code) {
        case WXK_SHIFT:
        case WXK_ALT:
        case WXK_CONTROL: setModifier(code, true); break;
        case WXK_LEFT: keyPan(keyPanStep, 0); break;
        case WXK_UP: keyPan(0, keyPanStep); break;
        case WXK_RIGHT: keyPan(-keyPanStep, 0); break;
        case WXK_DOWN: keyPan(0, -keyPanStep); break;
        case 'A': keyStep(-keyTurnStep, 0); break;
        case 'D': keyStep(keyTurnStep, 0); break;
        case 'S': keyStep(0, keyTurnStep); break;
        case 'W': keyStep(0, -keyTurnStep); break;
        default: event.Skip(); break;
        }
    }
    afterKey();
}

void ViewGLCanvas::onKeyUp(wxKeyEvent& event)
{
    setModifier(event.GetKeyCode(), false);
}

// The main view has no followed scene: its idle events do nothing.
// clang-format off
wxBEGIN_EVENT_TABLE(ViewGLCanvas, wxGLCanvas)
    EVT_PAINT(ViewGLCanvas::onPaint)
    EVT_SIZE(ViewGLCanvas::onSize)
    EVT_ERASE_BACKGROUND(ViewGLCanvas::onIgnoredEvent<wxEraseEvent>)
    EVT_MOUSE_CAPTURE_LOST(ViewGLCanvas::onIgnoredEvent<wxMouseCaptureLostEvent>)
    EVT_IDLE(ViewGLCanvas::onIdle)
    EVT_MOUSE_EVENTS(ViewGLCanvas::onMouse)
    EVT_MAGNIFY(ViewGLCanvas::onMouse)
    EVT_KEY_DOWN(ViewGLCanvas::onKeyDown)
    EVT_KEY_UP(ViewGLCanvas::onKeyUp)
wxEND_EVENT_TABLE()
// clang-format on
