// The two fixed-function lights of the main view and the material's shininess.

#include "OpenGL/Scene.h"

#include <algorithm>

namespace {

void setColor(float target[4], float r, float g, float b)
{
    target[0] = r;
    target[1] = g;
    target[2] = b;
    target[3] = 1.0f;
}

// A disabled light keeps its record: only its colours go to GL as black.
void applyLight(GLenum light, const SceneLight& record)
{
    static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(light, GL_DIFFUSE, record.enabled ? record.diffuse : black);
    glLightfv(light, GL_AMBIENT, record.enabled ? record.ambient : black);
    glLightfv(light, GL_SPECULAR, record.enabled ? record.specular : black);
    if (record.enabled)
        glLightfv(light, GL_POSITION, record.position);
}

} // namespace

void Scene::initLights()
{
    light0.enabled = false;
    setColor(light0.ambient, 0.0f, 0.0f, 0.0f);
    setColor(light0.diffuse, 0.25f, 0.25f, 0.25f);
    setColor(light0.specular, 0.0f, 0.0f, 0.0f);
    const float position0[4] = {0.0f, 0.0f, 3.0f, 1.0f};
    std::copy(position0, position0 + 4, light0.position);
    light1.enabled = true;
    setColor(light1.ambient, 0.08f, 0.08f, 0.08f);
    setColor(light1.diffuse, 0.85f, 0.85f, 0.85f);
    setColor(light1.specular, 0.0f, 0.0f, 0.0f);
    const float position1[4] = {1.5f, 1.5f, 1.5f, 1.0f};
    std::copy(position1, position1 + 4, light1.position);
    shininess = 70.0f;
    applyLights();
}

void Scene::applyLights()
{
    if (!makeCurrent())
        return;
    // Positions are loaded under identity matrices: the lights move with the camera.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    applyLight(GL_LIGHT0, light0);
    applyLight(GL_LIGHT1, light1);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
    glDisable(GL_LIGHT2);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    checkGLErrors(__LINE__);
}
