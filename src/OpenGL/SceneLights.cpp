// The two fixed-function lights of the main view and the material's shininess.

#include "OpenGL/Scene.h"

void Scene::initLights()
{
    const float light1Position[4] = {1.5f, 1.5f, 1.5f, 1.0f};
    setDefaultLights(light0, light1, shininess, light1Position);
    applyLights();
}

void Scene::applyLights()
{
    if (!makeCurrent())
        return;
    applyLightRecords(light0, light1, shininess);
    checkGLErrors(__LINE__);
}
