/*
 * Keeps one function-local recorder shared by every caller, forwards adds and clears to it, and
 * reports each rejected vertex on the console.
 */
#include "OpenGL/PainterDebugDraw.h"

#include "gui/console/ConsoleLog.h"

DebugDrawRecorder& painterDebugRecorder()
{
    static DebugDrawRecorder recorder;
    return recorder;
}

void painterDebugAddVertex(const QuonMath::Vector3& p)
{
    if (!painterDebugRecorder().addVertex(p))
        consoleError("Unknown debug draw mode!");
}

void painterDebugClear()
{
    painterDebugRecorder().clear();
}
