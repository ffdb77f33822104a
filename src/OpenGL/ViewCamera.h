#pragma once
// The camera state every view's scene holds (the main, Veronese and glyph scenes derive from it):
// translation, zoom, the trackball's last pointer, the viewport inside the window and the modifier
// keys, with the steps that change them. The steps touch no GL: each scene applies the new camera
// with its own model-view and projection.

#include "math/Vector3.h"

class ViewCamera {
public:
    enum class ModifierKey { Shift, Alt, Control };

    // Pan per pixel (times zoom) and the smallest zoom, single precision as every view has always
    // used them; the largest zoom of the Veronese and glyph views.
    static constexpr float panStep = 0.005f;
    static constexpr double minimumZoom = 1e-6;
    static constexpr double smallViewMaximumZoom = 10.0;
    // The orthographic half extent at zoom 1, and the smallest aspect ratio the projections use,
    // so a degenerate viewport gives finite matrices.
    static constexpr double orthoHalfExtent = 1.3;
    static constexpr float minimumAspect = 1e-4f;

    ViewCamera(int viewportWidth, int viewportHeight, int windowWidth, int windowHeight,
               const QuonMath::Vector3& translation, double zoom);

    // Viewport width over height in single precision, at least minimumAspect.
    float viewportAspect() const;
    // Normalised device coordinates of window pixel (x, y) (origin top left) in this window.
    void pointerNdc(int x, int y, float ndc[2]) const;
    // A trackball drag starts at window pixel (x, y): lastPointerNdc.
    void beginTurn(int x, int y);
    // One trackball step of the column-major rotation by the drag from lastPointerNdc to window
    // pixel (x, y); lastPointerNdc follows the pointer.
    void trackballStep(float rotation[16], int x, int y);
    // Moves the translation by a pixel delta, zoom × panStep per pixel; the screen's y points down.
    void panBy(double dx, double dy);
    // Multiplies zoom by the relative step's factor (zoomStepFactor), kept in [minimumZoom, maximumZoom].
    void zoomStep(double delta, double maximumZoom);
    // The window's client size; the viewport is centred in it (offsets truncated toward zero).
    void setWindowSize(int width, int height);
    // A modifier key went down or up.
    void setModifier(ModifierKey key, bool down);

    QuonMath::Vector3 translation;
    double zoom;
    float lastPointerNdc[2] = {0.0f, 0.0f};
    int viewportOffsetX = 0;
    int viewportOffsetY = 0;
    int viewportWidth;
    int viewportHeight;
    int windowWidth;
    int windowHeight;
    bool shiftDown = false;
    bool controlDown = false;
    bool altDown = false;
};
