#pragma once
// Pieces the views share: their GL set-up and the start of a frame, light records and their
// loading, the sub-pixel jitter tables, the zoom step, the projection extents, the jittered
// snapshot's accumulation and file, and the camera matrices.

#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class OGLFrameBuffer;
class OGLShaderPainter;
class OGLTexture;

// The GL state every view starts from, in its own context: GLEW, drawing into the back buffer,
// a white clear colour, stencil clear 0 and alpha blending.
void initViewGLState();
// The start of every view's frame: lit, blended fill state, the model-view matrix mode, the
// painter's background cleared, depth test on.
void beginViewFrame(const OGLShaderPainter& painter);
// A view's painter at the view's zoom; it makes the view's context current through
// makeContextCurrent.
std::unique_ptr<OGLShaderPainter> makeViewPainter(std::function<void()> makeContextCurrent, double zoom);

// One fixed-function light; the position is in eye coordinates.
struct SceneLight {
    bool enabled = false;
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    float position[4] = {0, 0, 1, 0};
};

// Sets an opaque RGB colour.
void setLightColor(float target[4], float r, float g, float b);
// The views' start-up lights: light 0 off and dim, light 1 on at light1Position; shininess 70.
void setDefaultLights(SceneLight& light0, SceneLight& light1, float& shininess, const float light1Position[4]);
// Loads both lights (positions in eye space) and the front material's shininess into the current
// context; a disabled light goes to GL black and keeps its position.
void applyLightRecords(const SceneLight& light0, const SceneLight& light1, float shininess);

// 2 × 2, 4 × 4 and 8 × 8 stratified sub-pixel offsets in [−0.5, 0.5], from the C generator.
constexpr int jitterTableCount = 3;
using JitterTables = std::array<std::vector<double>, jitterTableCount>;
void fillJitterTables(JitterTables& x, JitterTables& y);

// The zoom factor of a relative step (0.05 per wheel notch): 1 − delta/2 inward, 1/(1 + delta/2)
// outward.
double zoomStepFactor(double delta);

// Projection bounds (orthographic or frustum) in which the shorter side of the viewport spans ±h.
void projectionHalfExtents(double h, float aspect, double& x, double& y);

// Blends the pass into the bound accumulation with weight 1/passes, so that it holds the running
// mean of the passes so far.
void accumulateSnapshotPass(const OGLTexture& pass, int passes);
// One pass per jitter offset (scaled by offsetScale) rendered into pass, each averaged into the
// accumulation bound by the caller (unbinding pass returns to it); renderPass draws with the offset
// loaded. afterPass, when set, follows each pass with the passes done and their total (the
// accumulation unbound meanwhile is the caller's to arrange); false stops there, and the result is
// false.
using SnapshotSteps = std::function<bool(int done, int total)>;
bool accumulateJitteredPasses(OGLFrameBuffer& pass, const OGLTexture& passTex, const std::vector<double>& jx,
                              const std::vector<double>& jy, double offsetScale,
                              const std::function<void()>& renderPass, const SnapshotSteps& afterPass = {});
// afterPass (none when unset) run with the accumulation unbound (a progress dialog may paint
// meanwhile), then the view's context made current again and the accumulation bound.
SnapshotSteps stepsOutsideTarget(OGLFrameBuffer& accumulation, const SnapshotSteps& afterPass,
                                 const std::function<void()>& makeCurrent);
// A size × size RGBA target texture of a snapshot.
OGLTexture snapshotTexture(int size);
// The accumulation's RGB image as ".ppm" (exact extension) or through the image writer.
void writeSnapshot(const OGLTexture& accumulation, int size, const std::string& path);
// A view's snapshot: the mean of the jittered passes at size², each followed by afterPass with
// the accumulation unbound (makeCurrent restores the view's context), written to path unless
// afterPass stopped it; whether it was written.
bool writeJitteredSnapshot(int size, const std::vector<double>& jx, const std::vector<double>& jy, double offsetScale,
                           const std::function<void()>& renderPass, const SnapshotSteps& afterPass,
                           const std::function<void()>& makeCurrent, const std::string& path);

// The camera matrices, column-major as GL takes them, computed on the CPU so GL and the pickers
// read one camera: glOrtho's and glFrustum's matrices, and translate(translation) · rotation
// (the rotation a column-major 4 × 4 of floats).
Eigen::Matrix4d orthographicMatrix(double halfX, double halfY, double nearPlane, double farPlane);
Eigen::Matrix4d frustumMatrix(double halfX, double halfY, double nearPlane, double farPlane);
Eigen::Matrix4d viewMatrix(const QuonMath::Vector3& translation, const float rotation[16]);
