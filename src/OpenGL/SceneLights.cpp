// The two fixed-function lights of the main view and the material's shininess.

#include "OpenGL/Scene.h"

#include <algorithm>

void Scene::initLights()
{
    light0.enabled = false;
    setLightColor(light0.ambient, 0.0f, 0.0f, 0.0f);
    setLightColor(light0.diffuse, 0.25f, 0.25f, 0.25f);
    setLightColor(light0.specular, 0.0f, 0.0f, 0.0f);
    const float position0[4] = {0.0f, 0.0f, 3.0f, 1.0f};
    std::copy(position0, position0 + 4, light0.position);
    light1.enabled = true;
    setLightColor(light1.ambient, 0.08f, 0.08f, 0.08f);
    setLightColor(light1.diffuse, 0.85f, 0.85f, 0.85f);
    setLightColor(light1.specular, 0.0f, 0.0f, 0.0f);
    const float position1[4] = {1.5f, 1.5f, 1.5f, 1.0f};
    std::copy(position1, position1 + 4, light1.position);
    shininess = 70.0f;
    applyLights();
}

void Scene::applyLights()
{
    if (!makeCurrent())
        return;
    applyLightRecords(light0, light1, shininess);
    checkGLErrors(__LINE__);
}
