#pragma once
// The scene-draw function of the main view's depth peeling. The peeler calls it without
// arguments once per pass, with its own program bound; it draws only the translucent geometry
// of the painter and field that the main scene's render pass names right before peeling. Without
// a usable peeler the scene calls it itself, with no program bound.

class OGLShaderPainter;

// Written by the main scene before each peeling; the callback draws nothing while it is null.
extern OGLShaderPainter* gPeelPainter;

void peelSceneCallback();
