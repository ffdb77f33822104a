// Pieces the views share: GL set-up, lights, jitter, zoom step, projection extents and the
// jittered snapshot.

#include "OpenGL/ViewSupport.h"

#include "FileIO/FilePaths.h"
#include "FileIO/PPMFiles.h"
#include "FileIO/wx/ImageFileWriter.h"
#include "OpenGL/OGLShaderPainter.h"
#include "QuonOGL/src/OGLFrameBuffer.h"
#include "QuonOGL/src/OGLRenderBuffer.h"
#include "QuonOGL/src/OGLTexture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Each count is a perfect square, so fillJitterTables's n = round(sqrt(samples)) gives 2, 4 and 8,
// and n × n fills every slot of each table exactly.
constexpr int jitterSamples[jitterTableCount] = {4, 16, 64};

// A disabled light keeps its record: only its colours go to GL as black.
void applyLight(GLenum light, const SceneLight& record)
{
    // Opaque black with alpha 1, shared by all three colours of any disabled light.
    static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(light, GL_DIFFUSE, record.enabled ? record.diffuse : black);
    glLightfv(light, GL_AMBIENT, record.enabled ? record.ambient : black);
    glLightfv(light, GL_SPECULAR, record.enabled ? record.specular : black);
    if (record.enabled)
        glLightfv(light, GL_POSITION, record.position);
}

} // namespace

void initViewGLState()
{
    // GLEW loads the entry points (glBlendColor, glActiveTexture, the framebuffer calls) that the
    // snapshot code below relies on, so this runs once the view's context is current.
    glewInit();
    glDrawBuffer(GL_BACK);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClearStencil(0);
    // The blend function that accumulateSnapshotPass puts back after each pass.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void beginViewFrame(const OGLShaderPainter& painter)
{
    OGLShaderPainter::setLitBlendedFillState();
    // Model-view is left as the current matrix mode for the scene's own matrix loads that follow.
    glMatrixMode(GL_MODELVIEW);
    painter.clearToBackground();
    glEnable(GL_DEPTH_TEST);
}

std::unique_ptr<OGLShaderPainter> makeViewPainter(std::function<void()> makeContextCurrent, double zoom)
{
    auto painter = std::make_unique<OGLShaderPainter>();
    // The painter keeps the callback; it makes no context of its own.
    painter->makeContextCurrent = std::move(makeContextCurrent);
    painter->zoom = zoom;
    return painter;
}

void setLightColor(float target[4], float r, float g, float b)
{
    target[0] = r;
    target[1] = g;
    target[2] = b;
    target[3] = 1.0f;
}

void setDefaultLights(SceneLight& light0, SceneLight& light1, float& shininess, const float light1Position[4])
{
    // Light 0 gets a dim grey diffuse although off: while disabled, applyLight sends black, so the
    // grey shows only once enabled is set.
    light0.enabled = false;
    setLightColor(light0.ambient, 0.0f, 0.0f, 0.0f);
    setLightColor(light0.diffuse, 0.25f, 0.25f, 0.25f);
    setLightColor(light0.specular, 0.0f, 0.0f, 0.0f);
    // w = 1 makes light 0 positional, 3 units in front of the eye, since positions are loaded
    // under identity matrices.
    const float position0[4] = {0.0f, 0.0f, 3.0f, 1.0f};
    std::copy(position0, position0 + 4, light0.position);
    light1.enabled = true;
    setLightColor(light1.ambient, 0.08f, 0.08f, 0.08f);
    setLightColor(light1.diffuse, 0.85f, 0.85f, 0.85f);
    setLightColor(light1.specular, 0.0f, 0.0f, 0.0f);
    std::copy(light1Position, light1Position + 4, light1.position);
    shininess = 70.0f;
}

void applyLightRecords(const SceneLight& light0, const SceneLight& light1, float shininess)
{
    // Positions are loaded under identity matrices: the lights move with the camera.
    glMatrixMode(GL_PROJECTION);
    // Both matrices are pushed and popped, so the caller's projection and model-view come back
    // unchanged and model-view is the current mode on return.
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
    // Only lights 0 and 1 light the views.
    glDisable(GL_LIGHT2);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void fillJitterTables(JitterTables& jitterX, JitterTables& jitterY)
{
    for (int table = 0; table < jitterTableCount; ++table) {
        const int samples = jitterSamples[table];
        // For 16 samples, n = 4: cell i spans i/4 − 0.5 to i/4 − 0.25. For example, i = 0 with r1
        // = 0 gives −0.5 and i = 3 with r1 = 1 gives 0.5, the table's bounds.
        const int n = static_cast<int>(std::lround(std::sqrt(samples)));
        jitterX[table].assign(samples, 0.0);
        jitterY[table].assign(samples, 0.0);
        // k runs row by row, k = i·n + j.
        int k = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j, ++k) {
                // Divided by the generator's own maximum, so every offset stays inside its cell.
                const double r1 = static_cast<double>(std::rand()) / RAND_MAX;
                const double r2 = static_cast<double>(std::rand()) / RAND_MAX;
                jitterX[table][k] = static_cast<double>(i) / n - 0.5 + r1 / n;
                jitterY[table][k] = static_cast<double>(j) / n - 0.5 + r2 / n;
            }
    }
}

double zoomStepFactor(double delta)
{
    // A notch of 0.05 gives b = 0.025 and factor 0.975, and −0.05 gives 1/0.975 ≈ 1.0256, so a
    // notch in and a notch out cancel exactly. The factor stays positive for delta strictly
    // between −2 and 2.
    const double b = 0.5 * delta;
    return b > 0.0 ? 1.0 - b : 1.0 / (1.0 + b);
}

void projectionHalfExtents(double h, float aspect, double& x, double& y)
{
    // With h = 1 and aspect 2 the extents are x 2, y 1; with aspect 0.5 they are x 1, y 2. The
    // shorter side keeps ±h.
    x = aspect >= 1.0f ? aspect * h : h;
    y = aspect >= 1.0f ? h : h / aspect;
}

bool accumulateJitteredPasses(OGLFrameBuffer& pass, const OGLTexture& passTex, const std::vector<double>& jx,
                              const std::vector<double>& jy, double offsetScale,
                              const std::function<void()>& renderPass, const SnapshotSteps& afterPass)
{
    // Pass i + 1 is blended with weight 1/(i + 1). The first replaces the black accumulation
    // outright, and the second averages with it at one half, so after k passes the target holds
    // their mean.
    for (size_t i = 0; i < jx.size(); ++i) {
        // Bound again on each pass, since afterPass may have left the accumulation bound.
        pass.bind();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glTranslated(jx[i] * offsetScale, jy[i] * offsetScale, 0);
        renderPass();
        // Unit 0 is made active again so accumulateSnapshotPass binds the pass texture where the
        // fixed-function texturing reads it.
        glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        pass.unbind();
        accumulateSnapshotPass(passTex, static_cast<int>(i) + 1);
        // A false return stops after this pass has already been averaged in.
        if (afterPass && !afterPass(static_cast<int>(i) + 1, static_cast<int>(jx.size())))
            return false;
    }
    return true;
}

SnapshotSteps stepsOutsideTarget(OGLFrameBuffer& accumulation, const SnapshotSteps& afterPass,
                                 const std::function<void()>& makeCurrent)
{
    if (!afterPass)
        return {};
    // The accumulation is captured by reference, so the returned steps must not outlive that
    // framebuffer; afterPass and makeCurrent are copied.
    return [&accumulation, afterPass, makeCurrent](int done, int total) {
        accumulation.unbind();
        const bool go = afterPass(done, total);
        // The context comes back before the bind, since a paint in afterPass may have made another
        // context current and a framebuffer bind acts on the current one.
        makeCurrent();
        accumulation.bind();
        return go;
    };
}

void accumulateSnapshotPass(const OGLTexture& pass, int passes)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pass.getId());
    glEnable(GL_BLEND);
    // The result is pass·a + accumulation·(1 − a) with a = 1/passes.
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glBlendColor(1, 1, 1, 1.0f / static_cast<float>(passes));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3f(1, 1, 1);
    // Under identity matrices this quad covers the whole target from −1 to 1, mapping the pass
    // texture one texel per pixel.
    glBegin(GL_QUAD_STRIP);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // This restores the blending and depth state that initViewGLState and beginViewFrame set.
    // Lighting stays off and the polygon mode stays fill.
    glBlendColor(1, 1, 1, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

OGLTexture snapshotTexture(int size)
{
    // Null data allocates size × size storage whose contents are undefined until a pass renders
    // into it.
    return OGLTexture(size, size, nullptr, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR, GL_LINEAR, GL_TEXTURE_2D,
                      GL_REPEAT, GL_REPEAT);
}

void writeSnapshot(const OGLTexture& accumulation, int size, const std::string& path)
{
    RGBImage image;
    image.width = image.height = size;
    image.pixels.resize(image.rowBytes() * size);
    glBindTexture(GL_TEXTURE_2D, accumulation.getId());
    // Rows come back tightly packed, three bytes per pixel with no padding to four, matching the
    // RGB buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The RGBA texture is read as RGB, dropping alpha.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (fileNameExtension(path) == ".ppm")
        writePPM(image, path);
    else
        writeImageFile(path, image);
}

Eigen::Matrix4d orthographicMatrix(double halfX, double halfY, double nearPlane, double farPlane)
{
    Eigen::Matrix4d P = Eigen::Matrix4d::Identity();
    // Depth maps −near to −1 and −far to +1. The box is symmetric, so x and y get no offset.
    P(0, 0) = 1.0 / halfX;
    P(1, 1) = 1.0 / halfY;
    P(2, 2) = -2.0 / (farPlane - nearPlane);
    P(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return P;
}

Eigen::Matrix4d frustumMatrix(double halfX, double halfY, double nearPlane, double farPlane)
{
    Eigen::Matrix4d P = Eigen::Matrix4d::Zero();
    // halfX and halfY are extents at the near plane, as glFrustum takes them. P(3, 2) = −1 makes w
    // = −z for the perspective divide.
    P(0, 0) = nearPlane / halfX;
    P(1, 1) = nearPlane / halfY;
    P(2, 2) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    P(2, 3) = -2.0 * farPlane * nearPlane / (farPlane - nearPlane);
    P(3, 2) = -1.0;
    return P;
}

Eigen::Matrix4d viewMatrix(const QuonMath::Vector3& translation, const float rotation[16])
{
    // The translation in single precision, as the view has always given it.
    Eigen::Matrix4d T = Eigen::Matrix4d::Identity();
    // Each component is rounded through float, then stored as double.
    T(0, 3) = static_cast<float>(translation.x);
    T(1, 3) = static_cast<float>(translation.y);
    T(2, 3) = static_cast<float>(translation.z);
    // Eigen's default column-major map reads the 16 floats as GL lays them out. T·R applies the
    // rotation first, then the translation.
    return T * Eigen::Map<const Eigen::Matrix4f>(rotation).cast<double>();
}

bool writeJitteredSnapshot(int size, const std::vector<double>& jx, const std::vector<double>& jy, double offsetScale,
                           const std::function<void()>& renderPass, const SnapshotSteps& afterPass,
                           const std::function<void()>& makeCurrent, const std::string& path)
{
    const OGLTexture accumulationTex = snapshotTexture(size);
    const OGLTexture passTex = snapshotTexture(size);
    // Both framebuffers share one depth buffer.
    const OGLRenderBuffer depth(size, size, GL_DEPTH_COMPONENT);
    OGLFrameBuffer accumulation(accumulationTex, depth);
    OGLFrameBuffer pass(passTex, depth);
    accumulation.bind();
    // The clear colour stays black after this call.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool finished = accumulateJitteredPasses(pass, passTex, jx, jy, offsetScale, renderPass,
                                                   stepsOutsideTarget(accumulation, afterPass, makeCurrent));
    // The accumulation is unbound whether or not afterPass stopped the passes; the file is written
    // only when all passes ran.
    accumulation.unbind();
    if (finished)
        writeSnapshot(accumulationTex, size, path);
    return finished;
}
