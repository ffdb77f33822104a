#pragma once
// The model and view of the main 3D canvas: the scene owns the tetrahedral mesh, the tensor
// field on it, the boundary-surface field, the sphere of directions, the pickers and the painter,
// and keeps the camera, projection, lights and the frame the render pass draws into. It is
// built before any GL context exists and makes no GL call until its canvas has a context;
// every GL entry point makes that context current first and runs initGL once.

#include "Fields/PanelTextValues.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/PickGeometry.h"
#include "OpenGL/RayPicker.h"
#include "OpenGL/SceneCanvas.h"
#include "OpenGL/ViewCamera.h"
#include "OpenGL/ViewSupport.h"
#include "math/Matrix33.h"
#include "math/Vector3.h"
#include "math/WorkStatus.h"

#include <array>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Arrangement;
class BoundSurfTensorField;
struct DisplaySwitches;
struct FieldPicks;
struct LinearFieldBasis;
struct ModeSurfaceState;
class PlyMesh;
class PolyIsoSurfaces;
class TensorField3D;
class TetMesh;
class Triangle;
class TriMesh;
class wxVeroneseManifoldGLWindow;

// The sphere of directions, read on a thread of its own from loadSphereMesh on (at the latest at
// its first use) and waited for at its first use, which also reports a file that gave no sphere:
// the start-up's first frame neither waits for it nor shares the processor with its read. Used
// like a pointer, null when there is no sphere.
class SphereOfDirections {
public:
    // Names the file; nothing is read yet.
    void setFile(const char* path);
    // Begins reading the named file (once).
    void startReading() const;
    // The sphere, waiting for the read the first time; null when the file gave none.
    PlyMesh* get() const;
    PlyMesh* operator->() const { return get(); }
    PlyMesh& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const SphereOfDirections& sphere, std::nullptr_t) { return !sphere; }
    friend bool operator!=(const SphereOfDirections& sphere, std::nullptr_t) { return !!sphere; }

private:
    const char* path = nullptr;
    // Resolved when named: the working directory may change before the read.
    std::string resolved;
    mutable bool started = false;
    // Null when the file did not open.
    mutable std::future<std::unique_ptr<PlyMesh>> reading;
    mutable std::unique_ptr<PlyMesh> mesh;
};

class Scene : public ViewCamera {
public:
    // Default data read at construction, relative to the working directory.
    static constexpr const char* defaultTetMeshPath = "../data/common_models/sphere_vec.tetobj";
    static constexpr const char* sphereMeshPath = "../data/common_models/sphere_V65538.ply";
    // Quality bound of the tetrahedralisation of an imported surface.
    static constexpr double surfaceTetQuality = 0.01;

    // Loads the default mesh and surface field and names the sphere's file; no GL call. The canvas passes a square
    // viewport whose side is the smaller of its client width and height.
    Scene(SceneCanvas* canvas, int viewportWidth, int viewportHeight, int windowWidth, int windowHeight);
    // Releases the GL objects in the canvas's context (none when GL was never set up).
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // --- GL set-up, viewport and projection (SceneGL.cpp, SceneView.cpp) ----------------------
    // Makes the canvas's context current and runs initGL the first time; false without a context.
    bool makeCurrent();
    // One-time GL set-up; later calls do nothing.
    void initGL();
    // Records the viewport size (sizes ≤ 0 are ignored), hands it to the pickers, re-applies the
    // projection and recreates the painter's and the scene's viewport-sized targets.
    void setViewportSize(int width, int height);
    void initJitterTables();
    bool checkGLErrors(int line);
    void setProjection();
    // New client size of the canvas; sizes ≤ 0 (a minimised window) are ignored.
    void resize(int width, int height);
    void resetView();
    // The view a loaded mesh is first shown in: the camera of resetView, with the zoom grown where
    // the mesh's box would reach past the frame, until the whole of it fits with a margin. The
    // user's choices of how to show it (view mode, projection, lights, axes) stay.
    void resetViewToFitMesh();
    // Rebuilds what the frame shows that a change left stale first (buildShownSurfacesAhead).
    void redraw();
    // The stale results the frame shows (the mode surfaces, the parameterised neutral surface,
    // the iso-surfaces, the same-frame points) rebuilt through the field's long-work hook, titled
    // refreshTitle, so the paint after a command only draws; nothing when none is stale.
    void buildShownSurfacesAhead();
    // A repaint once the event loop is idle, coalesced with every other request until then: a
    // command that may run many times in a row (a slider's steps) returns before its frame.
    void redrawLater();
    // (P·M)⁻¹ of the camera.
    Matrix44 viewUnprojectMatrix();
    // P·M of the camera.
    Matrix44 viewProjectMatrix();
    // The camera, column-major as GL takes it, from perspective, zoom and the viewport, and from
    // translation and rotation. GL and the pickers both get these; neither is read back from GL.
    Eigen::Matrix4d projectionMatrix() const;
    Eigen::Matrix4d modelViewMatrix() const;

    // --- Camera (SceneCamera.cpp) --------------------------------------------------------------
    void setModelView(bool loadIdentity);
    // Trackball rotation by the drag from lastPointerNdc to window pixel (x, y).
    void rotateView(int x, int y);
    // Turns the view about the y axis, degrees.
    void rotateY(float angle);
    // Moves the view by a pixel delta.
    void pan(double dx, double dy);
    // Changes zoom by a relative step (0.05 per wheel notch, ±0.2 for the keys).
    void zoomView(double delta);
    // Gives the painter the zoom and the surface design elements the size that follows from it.
    void applyZoom();
    void applyElementSize();
    // The pointer's normalised device coordinates at window pixel (x, y) go to the surface field's
    // grabbed element and to the current curve element while it is being reshaped.
    void setPointerPosition(int x, int y);
    // The field's intersection tetrahedron under the canvas's drags.
    void rotateIntersectionTet(int x, int y);
    // The rotation drag while the picked degenerate point's plane is shown (pickedCurvePlaneShown):
    // the drag from lastPointerNdc to window pixel (x, y), taken into model space, turns that
    // plane (curvePlaneRotation) and the element transform, whose rotation the plane through the
    // picked mid point then takes (planeRotation); both planes are laid again. The view stays.
    void turnPickedPlanes(int x, int y);
    void translateIntersectionTet(double dx, double dy);
    void scaleIntersectionTet(double amount);

    // --- Cut plane (SceneCutPlane.cpp) --------------------------------------------------------
    // New offset, normal kept; then updateCutPlane.
    void setCutPlaneOffset(double offset);
    // The eye-space direction becomes the normal (normalised, zero stays zero) under the current
    // GL model-view; the caller has made the context current. Offset kept; then updateCutPlane.
    void setCutPlaneNormalFromView(double x, double y, double z);
    // Re-applies the plane: mesh visibility, the field's regular grid, the arrangement, and marks
    // the tetrahedron and glyph layers stale.
    void updateCutPlane();
    // The cut normal in eye coordinates under the current GL model-view.
    QuonMath::Vector3 cutNormalInEye() const;

    // --- Model installation (SceneModel.cpp) ---------------------------------------------------
    // Read a mesh file and install it; false, with the current mesh and field kept and one
    // console error line, when the file gives no mesh a field can live on.
    bool loadTetMesh(const char* path);
    bool loadSurfaceMesh(const char* path);
    // Told after each stage of an installation: the stages done and their number. Between stages
    // the scene is whole (the current mesh with everything built on it), so the caller may show
    // progress and handle the toolkit's events. False stops the installation while the new mesh
    // has not yet taken the current one's place (after the first stages, and the mesh with what
    // was made for it is dropped); later it goes on.
    using InstallSteps = std::function<bool(int done, int total)>;
    static constexpr int installStages = 3;
    // The stages after which the current mesh is still in place.
    static constexpr int stoppableInstallStages = 2;
    // Installs a mesh made from the file at path (those two's second step, which the frame takes
    // after making the mesh on a worker thread); null or invalid is a refusal its maker
    // reported, a mesh that cannot hold a field is refused in a line naming the file.
    bool installLoadedMesh(const char* path, std::unique_ptr<TetMesh> mesh, const InstallSteps& steps = {});
    // Installs a mesh (may be the current one) and rebuilds the field, pickers and surface field:
    // they are made beside the current ones, which then give way at once. A mesh that cannot hold
    // a field is refused, and one whose steps stopped it dropped (deleted unless current).
    bool setTetMesh(TetMesh* mesh, const InstallSteps& steps = {});
    // Begins reading the sphere of directions into sphereMesh; a file that cannot be read leaves
    // no sphere and one console error line when the sphere is first used.
    void loadSphereMesh();
    // What the start-up's first frame does not show, begun or built once it is shown (the main
    // canvas calls this after its first frame): the sphere of directions' read, the degenerate-
    // curve finders' shared subdivision (on a thread of its own) and the polynomial iso-surfaces.
    // Later calls do nothing.
    void finishStartUp();
    // Cyan, magenta or white per sphere vertex by the direction discriminant of the linear part.
    void colorSphereVertices();
    // The field's spatial-gradient analysis of the four coefficient tensors.
    void updateLinearField();

    // --- The mid point on the mode surface (SceneMidPick.cpp) -----------------------------------
    // The window position (top-left origin) of a world point under the current GL matrices.
    void projectToScreen(int& sx, int& sy, double x, double y, double z);
    // With mid picking on (showPickedPointsOnIbfvPlane): resets the element transform, the plane
    // offset and the chosen plane's turn, lays the field's cut plane through the picked point (or
    // its opposite) and redraws; 1 then, 0 with mid picking off.
    int pickMid(int sx, int sy, bool opposite);
    // pickMid again at the picked points' current window positions.
    int repickMid();
    // The nearest point of the shown mode surface (and of the opposite-mode surface) under window
    // pixel (x, y) into the field's pickedPoint, with midPointState 1 (mode surface), 0 (opposite)
    // or −1 (nothing, or picking from the mode surface off).
    void pickModeSurfacePoint(int x, int y);
    // The main view's mid-point pick: the surface point, its direction and the opposite point,
    // their reports, then the cut planes.
    void pickMidFromModeSurface(int x, int y);

    // --- Mouse editing (SceneMouse.cpp) --------------------------------------------------------
    // A press (pressed 1) or release (0) at window pixel (x, y), top-left origin, sent to the
    // operation of the current workflow, edit target and tool; true when the press wants drags.
    // A press and every drag end with setPointerPosition.
    bool onMousePress(int x, int y, int pressed);
    void onMouseDrag(int x, int y);
    // The alternative scheme's right press: elementTransform is the identity again, and the plane
    // through the picked degenerate point starts again untilted and unshifted.
    void resetElementTransform();
    // Viewport pixel (vx, vy), bottom-left origin: a press picks the intersection tetrahedron's
    // face, else a mode slider (true), else a degenerate point; the release of a slider ends it.
    bool pressLinearFieldDesign(int vx, int vy, int pressed);
    // The boundary-surface field's point elements and singularities (SceneSurfaceEditing.cpp): a
    // press on a handle other than the first corner starts a drag; on the first corner it removes
    // the element; a Shift press places an element at the centroid of the triangle hit. In the
    // Editing workflow a press grabs a singularity and the release cancels it against another
    // or moves it to the triangle under the pointer.
    bool pressSurfaceElement(int vx, int vy, int pressed);
    void dragSurfaceElement(int vx, int vy);
    // Surface Paint: a Shift press starts a region element, each drag adds a sample, the release
    // applies it; a plain press selects the region under the pointer.
    bool pressSurfacePaint(int vx, int vy, int pressed);
    void dragSurfacePaint(int vx, int vy);
    // Volume Sketch (SceneSketching.cpp): a Shift press starts a curve element on the plane facing
    // the viewer at the cut offset; a press on a curve makes it current and its drags bend it
    // around the clicked point (or move it whole); Alt adds an orientation constraint; a press on
    // a ring handle of a constraint turns it. The release resamples the curve and updates the design.
    bool pressVolumeSketch(int vx, int vy, int pressed);
    void dragVolumeSketch(int vx, int vy);
    // Eraser: every press and drag wipes the field inside the brush; a press returns true.
    bool pressEraser(int vx, int vy, int pressed);
    void dragEraser(int vx, int vy);
    // Painting reaches a triangle while the surface is edited, or while its face survives the cut.
    bool paintable(const Triangle* t) const;
    Triangle* pickPaintableTriangle(int vx, int vy, QuonMath::Vector3& barycentric) const;

    // --- Lights (SceneLights.cpp) --------------------------------------------------------------
    void initLights();
    void applyLights();

    // --- Render pass (SceneRender.cpp) ---------------------------------------------------------
    // One frame into the canvas's window: the view mode's drawing into the frame (tetrahedra
    // through the painter's cached layer 0), SSAO, late geometry, then the copy to the window or
    // dual depth peeling when a translucent display is on. Draws nothing without a context.
    void render();
    // The view at snapshotSize² (1024²), the mean of 64 jittered renders, as ".ppm" (exact extension) or
    // through the image writer; the viewport, projection and pickers are restored afterwards.
    // afterPass follows every pass with no target of the snapshot bound; when it returns false
    // nothing is written and the result is false.
    bool saveImage(const std::string& path, const SnapshotSteps& afterPass = {});
    // The frame a command has made stale (a new mesh's), drawn under the command's progress
    // dialog with every layer rebuilt, afterLayer between them; the window's paint that follows
    // only composites. The layers stay as drawn until takeFrameDrawnAhead.
    void renderAhead();
    // Whether renderAhead drew the layers since the last call: the command's end then keeps them.
    bool takeFrameDrawnAhead() { return std::exchange(frameDrawnAhead, false); }
    // The line integral convolution of the mesh's principal directions; builds its geometry first
    // when it has none.
    void drawCurvatureLIC(TriMesh* mesh);

    // --- Members -------------------------------------------------------------------------------
    // Side of saveImage's square image.
    int snapshotSize = 1024;
    double orthoFar = 100.0;
    double orthoNear = -100.0;
    SceneLight light0;
    SceneLight light1;
    float shininess = 70.0f;
    SphereOfDirections sphereMesh;
    // The boundary surface of tetMesh (owned by the mesh).
    TriMesh* boundarySurface = nullptr;
    std::unique_ptr<TetMesh> tetMesh;
    // tetMesh's face batch (buildFaceBatch) in this scene's context; null before the context.
    std::unique_ptr<OGLVertexBuffer> faceBatch;
    std::unique_ptr<OGLShaderPainter> painter;
    std::unique_ptr<TensorField3D> field;
    // The field's parts, for the scene's files that read only those (the mid-point pick); defined
    // where the field's type is whole. The field must exist.
    FieldPicks& fieldPicks() const;
    const LinearFieldBasis& fieldBasis() const;
    const ModeSurfaceState& fieldModeSurfaces() const;
    const DisplaySwitches& fieldSwitches() const;
    // The panes' text fields the field reads: the panes install their readers here and in the
    // current field, and setTetMesh hands them to every new field before its first analysis.
    PanelTextValues panelText;
    // The frame's runner of long work, installed here and in the current field; setTetMesh hands
    // it to every new field as the panel texts.
    QuonMath::LongWork longWork;
    std::unique_ptr<BoundSurfTensorField> surfaceField;
    // The iso-surfaces of the start-up field's polynomials, built by finishStartUp; kept, not
    // rebuilt, when the mesh changes.
    std::unique_ptr<PolyIsoSurfaces> isoSurfaces;
    // The shared subdivision's build begun by finishStartUp; the scene waits for it when it goes.
    std::future<void> degenSubdivisionBuild;
    // Carried as the first value of the main view file.
    double viewFileSpare = 0.0;
    // Column-major 4 × 4, as GL takes them.
    float rotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // modelViewMatrix() as setModelView last gave it to GL and the pickers: a cut plane fixed to
    // the view keeps its eye-space normal across a change from it.
    Eigen::Matrix4d appliedModelView = Eigen::Matrix4d::Identity();
    float elementTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // 0 orthographic, 1 perspective.
    int perspective = 0;
    // 2 edits act on the boundary-surface field, 3 on the volume field.
    int designDimension = 3;
    bool showAxes = false;
    bool useStereographicProjection = false;
    // 0, 1 or 2; the Tab key cycles it.
    int interactionMode = 0;
    // min(0.15·zoom, 1): display size of the surface design elements.
    double elementSize = 0.15;
    // 0 "Shaded", 1 "NIBFV", 2 "Shaded Tets", 3 "Solid Tex Synth", 4 "Streamtubes".
    int viewMode = 2;
    bool showPickedPointsOnIbfvPlane = false;
    // Viewport pixel of the last Volume Sketch press.
    int pressX = 0;
    int pressY = 0;
    // At that press: the clicked curve point's position, and the grabbed constraint's axes in the
    // frame of its curve point.
    QuonMath::Vector3 sketchPressPoint;
    std::array<QuonMath::Vector3, 3> pressAxes;
    SceneCanvas* canvas;
    // The Veronese view of this scene's model, while one exists (it sets and clears this): mesh
    // installation points its painter at the new mesh, and a turn of this view re-renders it.
    wxVeroneseManifoldGLWindow* veroneseCanvas = nullptr;
    bool glInitialized = false;
    // Over boundarySurface, and over the field's intersection tetrahedron.
    std::unique_ptr<RayPicker> rayPicker;
    std::unique_ptr<RayPicker> intersectionPicker;
    // Sub-pixel jitter of 4, 16 and 64 samples, in [−0.5, 0.5].
    JitterTables jitterX;
    JitterTables jitterY;
    double jitterScale = 0.004;
    std::unique_ptr<PickRecord> pickRecord;
    // The frame the render pass draws into, made at its first use at the viewport's size.
    RenderTarget frameFbo = makeScreenTarget(1, 1);
    const OGLTexture& frameDepthTex() { return frameFbo.depthTexture(); }
    const OGLTexture& frameColorTex() { return frameFbo.colorTexture(); }
    // The loaded arrangement of textured objects; null until the user loads one.
    std::unique_ptr<Arrangement> arrangement;
    // Renders so far: a snapshot makes 65.
    int renderCount = 0;
    // A snapshot is drawn at full detail even while the view moves.
    bool savingImage = false;
    // Called after each layer a frame rebuilds, with this scene's context current again after
    // it, while a long command renders under its progress dialog (the snapshot's passes, the
    // frame drawn ahead): the dialog moves between the parts of a frame.
    std::function<void()> afterLayer;
    // Opacity of the translucent displays in depth peeling.
    double transparencyAlpha = 0.3;
    // Wall-clock milliseconds of the start-up, for the start-up benchmark: the default mesh read
    // and built; the fields made on it with the default files (the rest of the constructor); the
    // default linear field read and analysed; initGL.
    struct StartTimes {
        double mesh = 0, fields = 0, analysis = 0, glSetUp = 0;
    } startTimes;

private:
    // The default camera: centred, unturned, at the default zoom; the projection and model-view
    // are the caller's to set.
    void defaultCamera();
    // Steps of render.
    void drawViewMode();
    // View mode 1: the surface field's convolution texture with its singularities and separatrices.
    void drawSurfaceFieldView();
    // The convolution on the slice disks through the picked point and its opposite.
    void drawPickedSlicePlanes();
    // The glyphs of the field's glyph kind.
    void drawGlyphs();
    // Red spheres at the picked mid point and, with "Show opposite picked", its opposite.
    void drawPickedMidPoints();
    // The degenerate-curve steps, all through layer 3.
    void drawCurveSteps();
    // The model step before drawing: builds the mode and parameterised neutral surfaces this
    // frame shows and the field does not hold yet, in the order the frame shows them.
    void buildShownSurfaces();
    // The neutral-surface steps of the main sequence: both extractions, the face curves, the quads.
    void drawNeutralSteps();
    // The mode surfaces of the field's switches, the same-frame, gamma-r and level-set points and
    // the mode surface's curvature convolution.
    void drawModeSurfaceSteps();
    // The mode tracer's results: dual vertices, quad vertices, its curves and complex boundaries.
    void drawModeResultSteps();
    // Re-renders the layer by draw while it is stale, then composites it.
    void refreshLayer(int layer, const std::function<void()>& draw);
    // Each rebuild of a result the frame shows that is stale, handed to visit (which runs it or
    // notes it) in the order the frame needs them, with texts for the panels' fields.
    void visitShownSurfaces(const PanelTextValues& texts,
                            const std::function<void(const std::function<void()>&)>& visit);
    bool frameDrawnAhead = false;
    // The colour and depth textures onto the current target at their own depth, over the whole
    // viewport or only over the given tiles.
    void composite(const OGLTexture& depth, const OGLTexture& color, const std::vector<ScreenRect>* tiles = nullptr);
    void applySsao();
    bool peelingRequested() const;
    // Dual depth peeling of the translucent geometry over the frame, or, when a peeling shader
    // is unusable, drawTranslucentUnpeeled.
    void peelOverFrame();
    void drawTranslucentUnpeeled();
    // Both pickers take the camera.
    void updatePickerMatrices();
    // The point under viewport pixel (vx, vy) on the plane facing the viewer at the cut offset;
    // the ray's origin when there is no such plane.
    QuonMath::Vector3 sketchPoint(int vx, int vy);
    // The constraint gActiveOConst turned by a drag of ring handle k to (xN, yN).
    void turnActiveConstraint(int k, double xN, double yN, const Matrix44& PM, const Matrix44& PMi);
    // One eraser step at viewport pixel (vx, vy).
    void eraseUnder(int vx, int vy);
    void releaseGLObjects();
};

// The Jacobian determinant, on the plane normal to the unit direction d, of the traceless part of
// the linear field's spatial part x·TX + y·TY + z·TZ restricted to that plane.
double directionDiscriminant(const QuonMath::Vector3& d, const QuonMath::Matrix33& TX, const QuonMath::Matrix33& TY,
                             const QuonMath::Matrix33& TZ);

// out = X₃·T₃ᵀ·Y₃ of the upper-left 3 × 3 blocks, each matrix read row by row.
QuonMath::Matrix33 rotateFrameByTransform(const float T[16], const double X[16], const double Y[16]);
