#pragma once
// A canvas for scene tests: a client size, an optional GL test context that becomes current on
// request, and counts of the requests the scene made.

#include "OpenGL/SceneCanvas.h"
#include "support/GLTestContext.h"

class SceneTestCanvas : public SceneCanvas {
public:
    SceneTestCanvas(GLTestContext* context, int width, int height) : context(context), width(width), height(height) {}

    bool makeContextCurrent() override
    {
        ++contextRequests;
        if (!context)
            return false;
        context->makeCurrent();
        return true;
    }
    void getClientSize(int& w, int& h) const override
    {
        w = width;
        h = height;
    }
    void refreshNow() override { ++refreshes; }

    GLTestContext* context;
    int width;
    int height;
    int contextRequests = 0;
    int refreshes = 0;
};
