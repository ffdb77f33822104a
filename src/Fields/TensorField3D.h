#pragma once
// The central model object: one symmetric traceless tensor field over one TetMesh, held two
// ways side by side — one tensor per mesh vertex (the discrete field, made by the design
// operations) and the linear field T0 + x·TX + y·TY + z·TZ given by twenty coefficients —
// together with the analysis objects, results, design elements and settings the other
// subsystems read and write. The scene that installs a mesh creates the field on it.
//
// The field sits below the scenes and the painter: it keeps the reference tetrahedron's surface
// (tetSurface) and the slice disk as meshes; picking on them and drawing them is done by the
// scene and the painter that hold the field.

#include "Fields/DegenCurveTracer.h"
#include "Fields/DegenCurveTreeFinder.h"
#include "Fields/DirectionSphereTracer.h"
#include "Fields/GridCell.h"
#include "Fields/HyperstreamlineTracer.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/ModeSlider.h"
#include "Fields/PanelTextValues.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem3D.h"
#include "Fields/TetFieldView.h"
#include "Miscellaneous/APatchRecords.h"
#include "neutral_tracer/ModeCriticalPoints.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/NeutralSurfaceParamTracer.h"
#include "neutral_tracer/NeutralSurfaceTracer.h"
#include "neutral_tracer/TracerMeshInput.h"
#include "ShapeObjects/IsoSurface.h"
#include "ShapeObjects/TetFastMarching.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "math/GPVector.h"
#include "math/LinearCoefficients.h"
#include "math/Matrix22.h"
#include "math/Matrix33.h"
#include "math/Polynomial.h"
#include "math/Tensor3DInfo.h"
#include "math/Vector2.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class APatchTet;
class BoundSurfTensorField;
class Scene;

// The square marking a plane in the view: centre, normal, half its diagonal, and whether the
// user has it selected.
struct CutPlaneMarker {
    QuonMath::Vector3 centre;
    QuonMath::Vector3 normal{0.0, 0.0, 1.0};
    double halfSize = 1.0;
    bool selected = false;
};

class TensorField3D {
public:
    // True for a mesh a field can live on: read or tetrahedralised successfully and built, with
    // vertices, tetrahedra, faces and a boundary surface.
    static bool canHoldField(const TetMesh* mesh);
    // The field on mesh (the only way to make one), or null with one console error line when the
    // mesh cannot hold one; the caller then keeps its previous mesh and field.
    static std::unique_ptr<TensorField3D> create(Scene* owner, TetMesh* mesh);

    // Releases everything the field owns, in a fixed order; waits for a running stream trace.
    ~TensorField3D();
    TensorField3D(const TensorField3D&) = delete;
    TensorField3D& operator=(const TensorField3D&) = delete;

    // Run once by the constructor: the reference tetrahedron from its default corners, then the
    // basis-tensor analysis of the default coefficients and the squared-norm surface at the
    // default level. The settings' defaults are their initialisers, written nowhere else.
    void setDefaultField();
    // Drains the GL error queue with one line per error; 1 when there was one. Needs a current context.
    int checkGLErrors();

    // --- The discrete field and its update pipeline ------------------------------------------
    // The one write path of vertexTensors and the flags that go with them: joins a running stream
    // trace (its worker reads the tensors without a lock), runs write, then refreshes vertexInfo and
    // tetMaxNorm. A write inside another (a step of the design pipeline) leaves the wait and the
    // refresh to the outer one.
    void writeTensors(const std::function<void()>& write);
    // vertexInfo and tetMaxNorm from vertexTensors, on all threads.
    void updateTensorInfos();
    // Every vertex tensor to Frobenius norm 1 (below 1e-13 to zero).
    void normalizeTensors();
    void clearTensors();
    // Removes every design element and constraint, zeroes the field and the degenerate curves.
    void clearDesignElements();
    // The grabbed orientation constraint and its handle forgotten (gActiveOConst, gGrabbedHandle).
    void forgetDesignSelection();
    // Deletes element e from curveElements (when it is there); e stops being current.
    void removeCurveElement(TensorCurveElem* e);
    // Appends a copy of currentCurveElem to curveElements; the copy does not become current.
    void copyCurrentCurveElem();
    // Re-applies the design after an edit of the current curve element or a design setting.
    void updateDesign();
    // The six curve coordinate arrays sized to the vertices and zeroed, or their storage freed.
    void resetCurveCoordinates();
    void releaseCurveCoordinates();

    // --- Design solves and curve elements --------------------------------------------------
    // The field as a Gaussian blend of the point elements; the blended vertices become constraints.
    void blendPointElements();
    // rotationAngles to zero, then the solve of the current designMode.
    void solveDesign();
    // Every free vertex the inverse-distance mean of its neighbours, constraints kept (modes 0, 1;
    // mode 1 also keeps the nonzero boundary).
    void solveVertexConstraints();
    // As above with boundary vertices restricted to tensors tangent to the boundary (modes 2, 3).
    void solveTangentBoundary();
    // n backward-Euler diffusion steps of weight lambda; constrained neighbours count as fixed
    // values in every step.
    void smoothField(double lambda, int n);
    // Zeroes the field, then applies every curve element but currentCurveElem.
    void applyOtherCurveElements();
    void applyCurrentCurveElement();
    // Adds the element's pattern at every vertex within its influence distance and constrains them.
    void applyCurveElement(TensorCurveElem* element);
    // Curve coordinates of every vertex the fast marching reaches within distance r of the curve.
    void computeCurveCoordinates(double r, Hyperstreamline& curve);
    // Smooths curveFrameZ over the reached vertices away from the element's curve.
    void smoothCurveFrames(TensorCurveElem* element);
    // The constraint flags that go with baseTensors.
    QuonMath::GPAttribute<TetVert, int> baseConstrainedFlags;

    // --- Basis tensors of the linear field ---------------------------------------------------
    // Arrays named basis* run T0, TX, TY, TZ except the axis–angle arrays basisEigenvalueParams,
    // basisAngles and basisAxes, which run TX, TY, TZ, T0 (by coefficient column).
    void computeBasisModes();
    void updateBasisEigenFrames();
    void updateBasisTensorInfo();
    // Rebuild one basis tensor from its norm, mode and stored frame.
    void computeT0Eigenvalues();
    void computeTXEigenvalues();
    void computeTYEigenvalues();
    void computeTZEigenvalues();
    void setBasisFromAxisAngle();
    // updateBasisTensorInfo when the axis–angle parameters no longer give the coefficients (these
    // were loaded or edited another way), so that an edit of one parameter changes only what it
    // edits; parameters that still give them stay as typed.
    void refreshBasisParameters();
    // which: 0 T0, 1 TX, 2 TY, 3 TZ; B becomes Rᵀ·B·R. Other values do nothing.
    void rotateBasisTensor(int which, const QuonMath::Matrix33& R);

    // --- Reference tetrahedron and view box ---------------------------------------------------
    // Copies tetCornerPoints into tetSurface and recomputes its normals.
    void applyTetVertices(bool analyze);
    // tetCornerTransform from the corners, then applyTetVertices.
    void resetTetVertices(bool analyze);
    // The corners from tetCornerTransform, then applyTetVertices(true).
    void updateTetVerticesFromTransform();
    void resetBoxCorners();
    void scaleBoxCorners(double sx, double sy, double sz);

    // --- Invariant iso-surfaces --------------------------------------------------------------
    // |T|² at normIsoLevel into normIsoSurface, coloured by det of the linear field.
    void extractNormIsoSurface();
    // det T, or mode − modeValue, at invariantIsoLevel into isoSurface.
    void extractDetIsoSurface();
    void extractModeIsoSurface();

    // --- Degenerate curves ----------------------------------------------------------------------
    // Traces every degenerate curve of the field into degenCurveTracer's curves, switches the
    // slice plane off and forgets the picked degenerate point.
    void traceDegenerateCurves();
    // Empties the degenerate-curve tracer's curves and points and forgets the picked point.
    void clearDetectedTopology();
    // The degenerate point picked in the main view, or null; null after every new trace and clear.
    DegeneratePoint* pickedDegeneratePoint = nullptr;
    // Owns pickedDegeneratePoint when the pick made it on a sampled degenerate line.
    std::unique_ptr<DegeneratePoint> madeDegeneratePoint;
    // point becomes the picked point; made, when given, is that point made by the pick.
    void setPickedDegeneratePoint(DegeneratePoint* point, std::unique_ptr<DegeneratePoint> made);

    // --- Members ------------------------------------------------------------------------------
    // grad(det T) × grad(|T|²) of the linear field, one polynomial per component.
    std::array<QuonMath::Polynomial, 3> gradCrossPolys;
    // Working matrix of the linear-field analysis.
    QuonMath::Matrix33 analysisWork = QuonMath::Matrix33::identity();

    // Owned, index tracking on.
    QuonMath::GPVector<TensorElem3D> pointElements;
    QuonMath::GPVector<TensorCurveElem> curveElements;

    // Per vertex: the analysis of each vertex tensor, kept current by updateTensorInfos.
    QuonMath::GPAttribute<TetVert, QuonMath::Tensor3DInfo> vertexInfo;
    QuonMath::GPAttribute<TetVert, QuonMath::Matrix33> vertexTensors;
    // Per tet: the largest Frobenius norm of its four vertex tensors.
    QuonMath::GPAttribute<Tet, double> tetMaxNorm;
    // The mesh, vertexTensors and tetMaxNorm: what the tracers and finders read of the field.
    TetFieldView fieldView() const { return {mesh, vertexTensors, tetMaxNorm}; }
    // The vertex tensors without the current curve element.
    QuonMath::GPAttribute<TetVert, QuonMath::Matrix33> baseTensors;
    // Tensors frozen inside the clip region.
    QuonMath::GPAttribute<TetVert, QuonMath::Matrix33> fixedTensors;
    // 1 where the vertex tensor constrains the design solves.
    QuonMath::GPAttribute<TetVert, int> constrainedFlags;
    // 1 where the vertex tensor is frozen.
    QuonMath::GPAttribute<TetVert, int> fixedFlags;

    // Re-apply the surface field to the boundary on the boundary-value slider in every design mode.
    bool boundaryFromSurfaceField = true;
    // Eraser: 0 "Cylinder", 1 "Sphere".
    int brushShape = 0;
    double brushRadius = 0.5;
    bool brushVisibleOnly = true;
    bool brushClearsAll = false;
    // 0 "Free", 1 "Fixed", 2 "Tangent", 3 "Tangent/Dir. Fixed".
    int designMode = 0;

    // The scene that created the field; not owned, never used by the field itself.
    Scene* owner;
    // Installed by the owner scene: makes its GL context current before the field creates or
    // deletes GL objects of the surface extractors; false without a context.
    std::function<bool()> makeSceneCurrent = [] { return false; };
    // Not owned; the scene keeps it as long as the field.
    TetMesh* mesh;
    std::unique_ptr<DegenCurveTracer> degenCurveTracer;
    std::unique_ptr<DirectionSphereTracer> sphereTracer;
    std::unique_ptr<DegenCurveTreeFinder> degenCurveTreeFinder;
    // The determinant and mode surfaces share isoSurface; the squared norm has its own.
    std::unique_ptr<IsoSurface> isoSurface;
    std::unique_ptr<IsoSurface> normIsoSurface;
    std::unique_ptr<TetFastMarching> fastMarching;
    bool releasePending = false;
    // The curve element being edited: one of curveElements, or null.
    TensorCurveElem* currentCurveElem = nullptr;
    // currentCurveElem as it was at the end of the last updateDesign (null after clearDesignElements);
    // compared by identity only.
    TensorCurveElem* lastAppliedCurveElem = nullptr;

    // Settings given to a new curve element.
    int newElemSingType = 0;
    double newElemLpFactor = 0.2;
    double newElemRotation = 0.0;
    double newElemSetting1 = 0.5;
    double newElemSetting2 = 0.0;
    double newElemInfluenceDist = 0.1;
    // The normal–normal value of the tensors written on the boundary.
    double boundaryNormalValue = -1.0;
    // Rotation reached so far per axis choice, and the axis choice 0 "X", 1 "Y", 2 "Z".
    QuonMath::Vector3 rotationAngles;
    int rotationAxis = 0;
    // 0 "Design", 1 "Editing", 2 "Linear Field Design".
    int designWorkflow = 2;
    int viewChoice = 0;
    double glyphScale = 0.35;
    // The curve editor's radius is 0.4·editSize².
    double editSize = 1.0;
    // Dragging a curve element moves it whole instead of bending its edit span.
    bool transformCurvesRigidly = false;

    // Per vertex, only during one updateDesign: distance and angle about the curve being
    // applied, the parameter of its closest point and the frame there.
    QuonMath::GPAttribute<TetVert, double> curveDistance;
    QuonMath::GPAttribute<TetVert, double> curveAngle;
    QuonMath::GPAttribute<TetVert, double> curveParam;
    QuonMath::GPAttribute<TetVert, QuonMath::Vector3> curveFrameX;
    QuonMath::GPAttribute<TetVert, QuonMath::Vector3> curveFrameY;
    QuonMath::GPAttribute<TetVert, QuonMath::Vector3> curveFrameZ;

    std::unique_ptr<HyperstreamlineTracer> streamTracer;
    // The surface field on the mesh's boundary surface, set by the scene right after construction;
    // not owned. The surface field does not point back.
    BoundSurfTensorField* boundSurfField = nullptr;

    // Component i (M00, M01, M02, M11, M12; M22 = −(M00 + M11)) by x, y, z, constant.
    QuonMath::LinearCoefficients linCoeffs = {{2, -1, -1, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1, 2, -1, 0, 0, 1, 0, 0}};

    // Norms, determinants, modes, eigenvalues (descending) and eigen-frames (column k for
    // eigenvalue k) of T0, TX, TY, TZ.
    std::array<double, 4> basisNorms = {};
    std::array<double, 4> basisDets = {};
    std::array<double, 4> basisModes = {};
    std::array<std::array<double, 3>, 4> basisEigenvalues = {};
    std::array<QuonMath::Matrix33, 4> basisFrames;
    // The axis–angle form the panels edit, by coefficient column (TX, TY, TZ, T0); angles in turns.
    std::array<QuonMath::Vector3, 4> basisEigenvalueParams;
    std::array<double, 4> basisAngles = {};
    std::array<QuonMath::Vector3, 4> basisAxes = {{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}};

    // The field's reference tetrahedron: its corners (one per column), the inverse of the 4×4
    // matrix of homogeneous corners (barycentric coordinates of a point), and its surface.
    Eigen::Matrix<double, 3, 4> tetCornerPoints;
    Eigen::Matrix4d tetCornerTransform;
    int pickedCorner = -1;
    // Four vertices following tetCornerPoints and four triangles.
    TriMesh tetSurface;

    // Glyphs of T0, TX, TY, TZ.
    std::array<TensorElem3D, 4> basisElements;
    // Owned, one per basis tensor T0, TX, TY, TZ.
    std::array<std::unique_ptr<ModeSlider>, 4> modeSliders;
    // The mode slider pressed in the main view and its part (0 bar, 1 mode knob, 2 magnitude
    // knob), until the release.
    ModeSlider* selectedSlider = nullptr;
    int selectedSliderPart = 0;

    // Each vertex's position when the field was made.
    QuonMath::GPAttribute<TetVert, QuonMath::Vector3> restPositions;

    // The hexagonal slice disk (owned), placed on each cut plane, and whether the plane through
    // the picked degenerate point is drawn.
    std::unique_ptr<TriMesh> slicePlaneMesh;
    int slicePlaneEnabled = 0;
    // The cut planes through the picked point, its opposite and the picked degenerate point:
    // placements of the disk (column-major) and one in-plane direction per disk vertex, in the
    // vertex's tangent frame.
    std::array<float, 16> planeMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> oppositePlaneMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> curvePlaneMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> planeDirections;
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> oppositePlaneDirections;
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> curvePlaneDirections;
    // Turns of the three planes (the scene's rotation drag), the offset of every plane from its
    // anchor along the unturned normal, and the world normal of the plane built last.
    QuonMath::Matrix33 planeRotation = QuonMath::Matrix33::identity();
    QuonMath::Matrix33 oppositePlaneRotation = QuonMath::Matrix33::identity();
    QuonMath::Matrix33 curvePlaneRotation = QuonMath::Matrix33::identity();
    double planeOffset = 0.0;
    QuonMath::Vector3 planeNormal;
    // The picked point of the mode surface and the space point of the opposite direction.
    QuonMath::Vector3 pickedPoint;
    QuonMath::Vector3 pickedOppositePoint;
    bool showOppositePicked = false;
    // Whether pickedMid and pickedMidOpposite have a real space point (reportMidPointRegion).
    bool midInRealRegion = false;
    bool oppositeMidInRealRegion = false;
    // The plane directions turned by a quarter ("IBFV Opposite Dir").
    bool ibfvOppositeDir = false;

    // Levels of the determinant/mode surface and of the squared-norm surface.
    double invariantIsoLevel = 0.0;
    double normIsoLevel = 0.1;

    // The mode value of the mode surface, in [−1, 1].
    double modeValue = 0.0;
    // Blend of T̄₂ between T0′ (0) and T̄′ (1), in quarter turns, in [−1, 1].
    double t2BarTheta = 0.0;
    // Overlays of the median-eigenvector sphere.
    bool showAllRegions = false;
    bool showRealAndComplex = false;
    bool showCCWandCW = false;
    bool showSignDiff = false;
    bool showM1Sign = true;
    bool showM2Sign = false;
    bool showTangent = false;
    bool nonrepeat = false;
    // The sphere at infinity replaces the main view's frame.
    bool showInfiniteSphereXyz = false;
    // The A-patch of the mode surface: made by the first setupAPatch, then rebuilt by each.
    bool aPatchActive = true;
    std::unique_ptr<APatchTet> aPatch;
    // Set, the A-patch's tetrahedra stop handing their curve edges across interior mesh faces, and
    // neighbours refined to different levels leave cracks; clear, the patch is one surface.
    bool aPatchHandOverStop = false;
    // Copies of the patch's display lists and unresolved tetrahedra, made by the refresh.
    std::vector<APatchControlPoint> aPatchControlPoints;
    std::vector<APatchPolygon> aPatchPolygons;
    std::vector<int> aPatchUnresolvedTets;
    // Rebuilds aPatch for the zero set of √54·det T − modeValue·|T|³ of the vertex tensors and
    // logs its degree and control-point counts.
    void setupAPatch();

    // The orientation-frame widget: its two points.
    QuonMath::Vector3 orientationOrigin;
    QuonMath::Vector3 orientationTip{0.0, 1.0, 0.0};

    // The view box: the y = 1 face, then the y = −1 face.
    std::array<QuonMath::Vector3, 8> boxCorners;
    CutPlaneMarker cutPlaneMarker;
    // The marker drawn translucent by the depth peeling ("Show Trans Plane").
    bool showTransPlane = false;

    // --- The linear field: coefficients, invariants, spatial gradient and analysis ------------
    // (TensorField3DLinear.cpp, TensorField3DSpatialGradient.cpp, TensorField3DAnalysis.cpp)
    // Row i = component i (M00, M01, M02, M11, M12), columns x, y, z, constant.
    Eigen::Matrix<double, 5, 4> getCoefficientMatrix() const;
    // The default coefficients, replaced by the default ".lintens3d" when it reads, then analysed.
    void loadDefaultLinearField();
    // An analytic test field in the vertex tensors (linCoeffs untouched).
    void setTestField(double a);
    // Rebuilds every derived result whose display switch is on.
    void refreshVisualizations();
    // The neutral surface of the linear field over the reference tetrahedron, rebuilt now; with the
    // scene's context (made current first) uploaded for drawing.
    void buildNeutralSurface();
    // The linear field over the reference tetrahedron as the neutral tracer's one record.
    NeutralTetInput referenceNeutralTet() const;
    void deleteNeutralSurfaceTracer();
    std::unique_ptr<NeutralSurfaceTracer> neutralTracer;
    // End points of the segments where the neutral surface's clip triangles meet the singular
    // directions: two per triangle with exactly two singular vertices.
    std::vector<QuonMath::Vector3> allClipSingVerts;
    // The linear field over the reference tetrahedron as the three record arrays the mode tracers
    // read; they persist between builds and outlive the tracers.
    void fillReferenceTetRecords();
    std::vector<MeshVertexRecord> tracerVertexRecords;
    std::vector<MeshFaceRecord> tracerFaceRecords;
    std::vector<MeshTetRecord> tracerTetRecords;
    // Creates the missing mode tracers (for modeValue and, with a two-surface switch, its negation)
    // with the scene's context current; with mesh, rebuilds modeSurfaceMesh from the first one.
    void buildModeSurface(bool mesh);
    // Deletes both mode tracers, with the scene's context current when one exists.
    void releaseModeSurfaceTracers();
    std::unique_ptr<ModeSurfaceTracer> mode_surface_tracer;
    std::unique_ptr<ModeSurfaceTracer> modeTracer2;
    std::unique_ptr<TriMesh> modeSurfaceMesh;

    // --- Mode-surface products, sphere mapping and cut planes ---------------------------------
    // (TensorField3DModeProducts.cpp, TensorField3DSpatialGradient.cpp, TensorField3DPickedPlanes.cpp)
    // The mode tracer's complex boundary, direction-grid quads (flag: all of them, else those with
    // no complex direction) and level-set curves at levelSetValue. Each builds the tracer when it
    // is missing; without one its list stays empty.
    void updateModeSurfaceLines();
    void updateModeTetPatches(int flag);
    void updateModeLevelSetCurves();
    // The unit directions in which the linear field T0 + x·TX + y·TY + z·TZ is degenerate with that
    // direction as its distinct eigenvector, into sameFrameDirections.
    void collectDegenerateDirections(const QuonMath::Matrix33& T0, const QuonMath::Matrix33& TX,
                                     const QuonMath::Matrix33& TY, const QuonMath::Matrix33& TZ);
    // The mode-surface points whose direction is ± one of sameFrameDirections[first … last] (all
    // of them with all): at the mode value (onModeSurface) or across the mode sweep.
    void findSameFrameVertices(int first, int last, bool all, bool onModeSurface);
    // For each degenerate direction d, then −d: its mode-surface point in the reference tetrahedron.
    void findGammaRZeroPoints();
    // The mode surface sampled at the mesh vertices: each vertex's oriented middle eigenvector and
    // its opposite mapped onto the surface, joined tetrahedron by tetrahedron.
    void buildTetMeshModeSurface();
    // The point x with T0 + x·TX + y·TY + z·TZ = w·T_p, T_p the unit tensor of mode modeValue with
    // middle eigenvector p on the sheet p selects (the mode tracer's parameterisation). w > 0
    // exactly in the real region. Where no such point exists (p's plane restriction is complex, or
    // the point lies at infinity) noRealPoint is set, w is 0 and the point the origin. weight and
    // noRealPoint may be null.
    void mapSpherePointToSpace(QuonMath::Vector3& point, double* weight, bool* noRealPoint,
                               const QuonMath::Vector3& p) const;
    // modeColors from modeColorSets by the sign of modeValue.
    void applyModeSignSettings();
    // The eigen-analysis of the field at pickedPoint (and pickedOppositePoint) as console lines.
    void reportPickedPoint();
    // midInRealRegion and oppositeMidInRealRegion from the weights of pickedMid and its opposite.
    void reportMidPointRegion();
    // The cut plane through the picked point (or its opposite) normal to its direction; compress
    // maps the point into the unit ball as the main view's ball view draws it.
    void updateSlicePlanes(bool opposite, bool compress);
    // The cut plane through pickedDegeneratePoint normal to its distinct eigenvector; nothing
    // without a picked point.
    void updatePickedCurvePlane();

    std::vector<ModeSurfaceVertex> complexBoundaryVerts;
    std::vector<TetQuad> modeTetQuads;
    std::vector<ModeSurfaceVertex> modeLevelSetVerts;
    double levelSetValue = 0.5;
    std::vector<QuonMath::Vector3> sameFrameDirections;
    std::vector<SameFramePoint> sameFrameVerts;
    struct GammaRZeroPoint {
        QuonMath::Vector3 direction;
        QuonMath::Vector3 point;
        int success = 0;
    };
    std::vector<GammaRZeroPoint> gammaRZeroPoints;
    // Owned; null until built.
    std::unique_ptr<TriMesh> tetMeshModeSurface;
    // The unit tensor orthogonal to T0, TX, TY, TZ (det ≥ 0) the tet-mesh surface was built with,
    // in five numbers and as its matrix.
    std::array<double, 5> modeNormal5 = {};
    QuonMath::Matrix33 modeNormalTensor;
    // Per vertex: 1 when its direction has a real surface point, else 0; then the indices of its
    // two surface vertices in tetMeshModeSurface (−1 for none).
    QuonMath::GPAttribute<TetVert, std::array<int, 3>> tetMeshModeSurfaceMarks;
    // The far vertices of the mode surface's triangulation mapped back into space, reversed.
    std::vector<ModeSurfaceVertex> infiniteDualVerts;
    // The six stored colours of the mode-surface views and the four in use: 0 and 1 shade the surface
    // of the mode and of its negation in uniform colour mode, 2 and 3 the same in the depth-peel pass.
    std::array<QuonMath::Vector3, 6> modeColorSets = {{{0.0, 0.5, 0.5},
                                                       {0.5, 0.5, 0.0},
                                                       {0.8, 0.5, 0.0},
                                                       {0.5, 1.0, 1.0},
                                                       {0.8, 0.8, 0.0},
                                                       {1.0, 0.5, 0.5}}};
    std::array<QuonMath::Vector3, 4> modeColors;
    // The parameterised neutral surface over the reference tetrahedron, built only when missing,
    // uploaded when the scene's context can be made current; with mesh, also as
    // neutralParamSurfaceMesh.
    void buildNeutralParamSurface(bool mesh);
    // Releases and deletes the parameterised tracer, with the scene's context current when it
    // holds GL objects.
    void releaseNeutralParamSurfaceTracer();
    std::unique_ptr<NeutralSurfaceParamTracer> neutral_surface_param_tracer;
    // End points of up to two segments where the parameterised surface meets the singular
    // directions: two per triangle with exactly two singular vertices.
    std::vector<QuonMath::Vector3> allParaSingVerts;
    std::unique_ptr<TriMesh> neutralParamSurfaceMesh;
    // The classified tracer's quads and icosphere triangles, kept for drawing.
    std::vector<NeutralSurfaceQuad> neutralQuads;
    std::vector<NeutralSampleTriangle> neutralIcosParameterization;
    // How the parameterised surface is coloured: by normal, in neutralColor, else by direction.
    bool neutralUseNormalColor = false;
    bool neutralUseUniformColor = false;
    QuonMath::Vector3 neutralColor = QuonMath::Vector3(1.0, 1.0, 0.0);
    // dᵀ(Σ_k d_k·∂T/∂x_k)d for the unit direction d; 0 for a zero direction.
    double directionalGradient(double x, double y, double z) const;
    // gradCrossPolys from linCoeffs.
    void buildInvariantPolynomials();

    // The largest tensor norm over the degenerate-curve points; 0 without points.
    double maxDegeneratePointNorm() const;
    void colorDegenerateCurvesByValue();
    // (smallest, largest) of scalarListA, or empty.
    std::vector<double> scalarRange() const;
    void colorizeScalarLists();

    void analyzeSpatialGradient(QuonMath::Matrix33 T0, QuonMath::Matrix33 TX, QuonMath::Matrix33 TY,
                                QuonMath::Matrix33 TZ);
    void clearSpatialGradientResults();

    void analyzeLinearField();
    void updateSelectEvDirections();
    void computeSphereIntersectionCurves();

    // Panel text the field reads; the panels install their own readers when they are built.
    PanelTextValues panelText;
    // Load ".tetfield" files centred on their corners' centroid ("LOAD TetField with Offset").
    bool tetFieldOffset = false;

    // Display switches of the neutral-surface and mode-surface panels.
    bool showMatchingTetsNeutralSurface = false;
    bool showClippingNeutralSurface = false;
    bool showNeutralSurfaceQuads = false;
    // The neutral panel's displays of the two extractions' results.
    bool showClippingSingularities = false;
    bool showParamSingularities = false;
    bool showParamNeutralSurface = false;
    bool showParamFaceIntersections = false;
    bool showParamOneFaceIntersection = false;
    bool showNeutralSurfaceCurvatureLic = false;
    // The neutral surface from the icosphere (first variant) instead of the angle grid.
    bool showIcosParameterization = false;
    bool showModeSurfaceMarchingTets = false;
    bool showModeSurfaceTetMesh = false;
    bool showSameFrameVerts = false;
    bool sameFrameAll = false;
    bool showSameFrameLinesOnModeSurface = false;
    bool showGammaRZeroPoints = false;
    bool showAPatch = false;
    // Switches that steer the linear-field analysis.
    bool showNeutralSurfaceLic = false;
    // On at set-up: the view opens on the median-eigenvector directions, which the analysis then
    // writes over the boundary field's drawn directions (its values and singularities stay).
    bool showMesLic = true;
    bool useNewA = true;
    bool twoDirsComplex = false;
    bool majorLic = true;
    bool minorLic = true;
    bool showQuadVertices = false;
    bool showMesQuadMesh = false;
    bool showGammaLevelsets = false;
    bool showComplexBoundaries = false;
    bool showColoredComplexBoundaries = false;
    bool showComplexYellow = false;
    bool showInfiniteDualVerts = false;
    bool showSelectEVs = false;
    // The Veronese view's sphere and overlays: the neutral level set with "Show Neutral Surface
    // LIC", the translucent shell, the projected critical points, the picked mid points.
    bool showNeutralLevelSets = false;
    bool showMesTransparent = false;
    bool showProjectedCriticalPoints = false;
    bool pickFromModeSurface = true;

    // Display switches of the visualisation, degenerate-curve and linear-field panels.
    // The traced ("old") degenerate curves and the linear field's ("new") ones in their colourings.
    bool showOldDegenerateCurves = false;
    bool showNewDegenerateCurves = true;
    bool showNewDegenerateCurvesWT = false;
    bool showNewDegenerateCurvesPL = false;
    bool showOldDegenerateCurvesMagnitude = false;
    bool showNewDegenerateCurvesMagnitude = false;
    // The line integral convolution on the plane through the picked degenerate point.
    bool showPickedCurvePlaneLic = false;
    // 0 superquadric, 1 cube, 2 crossed ellipsoids ("Traceless").
    int glyphKind = 0;
    bool showTensorGlyphs = false;
    bool showTensorElements = false;
    bool showDegenCurveGlyphs = false;
    bool showMagnitudeSurface = false;
    bool showOrientConstraints = false;
    bool showHyperstreamlines = false;
    bool showNormalMap = false;
    bool showWedgeTrisectorMap = false;
    // Canonical-form parameters: stored and shown only.
    std::array<double, 4> canonicalA = {};
    std::array<double, 4> canonicalD = {};
    // The mode surface inside the intersection tetrahedron and its render style (one of three).
    bool showModeSurfaceInTet = false;
    bool showTwoModeSurfacesInTet = false;
    bool showTwoModeSurfacesAll = false;
    bool showModeEdgeIntersections = false;
    bool showModeFaceIntersections = false;
    bool showModeSubFaceInfo = false;
    bool showModeComplexSection = false;
    bool showModeComplexFaceIntersections = false;
    bool showModeSurfaceLic = false;
    // The mode tracers' interior samples: the direction grid, else the level sets, else none.
    bool useQuadMesh = true;
    bool useLevelsetsQuadMesh = false;
    // Runs the mode tracers' passes on one thread (their stereographic debug output).
    bool outputStereographicVerts = false;
    bool modeUseNormalColor = true;
    bool modeUseUniformColor = false;
    // A mode change re-applies the colour set of the new sign (applyModeSignSettings).
    bool modeUsePredefinedColor = true;
    // The regions of the median-eigenvector sphere on the intersection tetrahedron.
    bool showMesTetRegions = false;
    bool showModeSurfaceTransparent = false;
    // "Show MS ALL (Para)" and "Show MS inside TET Wire".
    bool showModeSurface = false;
    bool showModeSurfaceInTetWire = false;
    // The tracers' far (clipped) triangles are drawn with the surface and take part in the picks.
    bool showInfiniteTriangles = true;
    // Draws the traced mode surfaces unshaded: only their translucent or wire forms.
    bool modeNoShading = false;

    // Scales of the vertex tensors written by the analysis: overall, x, y, z and constant terms.
    double tScale = 1.0;
    double txScale = 1.0;
    double tyScale = 1.0;
    double tzScale = 1.0;
    double t0Scale = 1.0;

    // Results of the spatial-gradient analysis; lists with one prefix run in parallel.
    int32_t spatialGradientCase = 0;
    int32_t linearFieldTypeCode = 0;
    std::array<double, 2> constantOutsideSpan = {};
    double constantNormalComponent = 0.0;
    QuonMath::Vector3 constantFit;
    std::vector<QuonMath::Vector3> degenDirections;
    std::vector<QuonMath::Vector3> degenDirSignColors;
    std::vector<QuonMath::Vector3> degenDirTypeColors;
    std::vector<QuonMath::Vector3> degenDirKindColors;
    std::vector<QuonMath::Vector3> degenOppositeDirections;
    std::vector<QuonMath::Vector3> degenOppSignColors;
    std::vector<QuonMath::Vector3> degenOppTypeColors;
    std::vector<QuonMath::Vector3> degenOppKindColors;
    std::vector<double> degenDiscriminants;
    // The linear field's degenerate lines: a polyline through degenPoints (spatialGradientCase 1) or
    // rays from −constantFit through each point scaled by degenerateRayLength (case 2), with the
    // tangents degenDirections.
    std::vector<QuonMath::Vector3> degenPoints;
    std::vector<QuonMath::Vector3> degenPointTypeColors;
    std::vector<QuonMath::Vector3> degenPointKindColors;
    std::vector<QuonMath::Vector3> degenPointSignColors;
    std::vector<double> scalarListA;
    std::vector<double> scalarListB;
    std::vector<QuonMath::Vector3> scalarColorsA;
    std::vector<QuonMath::Vector3> scalarColorsB;

    // Results of the linear-field analysis: the constant row of the coefficient matrix's
    // least-squares inverse, the tensor orthogonal to T0, TX, TY, TZ (det ≥ 0) with its eigen
    // data, its two section directions, the select-EV directions about pickedMid and the critical
    // points of the mode at infinity.
    std::array<double, 5> t0Prime = {};
    QuonMath::Matrix33 t0PrimeTensor;
    QuonMath::Matrix33 tBarPrime;
    std::array<double, 3> tBarPrimeEigenvalues = {};
    std::array<QuonMath::Vector3, 3> tBarPrimeEigenvectors;
    double tBarPrimeNorm = 0.0;
    double tBarPrimeDet = 0.0;
    double tBarPrimeMode = 0.0;
    std::array<QuonMath::Vector3, 2> sectionDirs;
    std::array<QuonMath::Vector3, 2> selectEvDirs;
    // Critical points of the mode on the sphere of directions at infinity; the weights are the
    // direction (x, y, z) up to scale.
    std::vector<ModeCriticalPoint> criticalPoints;
    // The direction picked on the sphere of directions and its opposite.
    QuonMath::Vector3 pickedMid;
    QuonMath::Vector3 pickedMidOpposite;
    // Which surface the picked mid point lies on (1 mode, 0 opposite mode); −1 none.
    int midPointState = -1;
    // Curves 0–3: zero sets on the sphere for the four faces of the reference tetrahedron;
    // curve 4: for TX, TY, TZ.
    std::array<std::vector<SphereSegment>, 5> sphereIntersectionSegments;

    // --- Regular grid, clip regions and region edits (TensorField3DRegions.cpp) ----------------
    // The n³ lattice over [−1, 1]³ (n ≥ 2), sampled from the vertex tensors; cells outside the
    // mesh take the data of the nearest inside cell.
    void buildRegularGrid(int n);
    void clearRegularGrid();
    void clipRegularGrid();
    void sampleRegularGrid();
    // Freeze the tensors of the vertices on the kept side of the cut plane (of those constrained).
    void fixTensorsInClipRegion();
    void fixConstrainedTensorsInClipRegion();
    // The eraser brush at p along r (normalised in place).
    void eraseAt(const QuonMath::Vector3& p, QuonMath::Vector3& r);
    // Every vertex tensor turned by phi about the axis of rotationAxis (0 turns about z, 1 about x,
    // 2 about y).
    void rotateTensorsAboutAxis(double phi);
    // Boundary tensors from the boundary surface's smoothed principal directions.
    void setBoundaryFromCurvature(double weight);
    // Boundary tensors from the surface field's line directions; the surface field lives on
    // mesh->boundarySurface (the scene's boundSurfField).
    void setBoundaryFromSurfaceField(const BoundSurfTensorField* surfaceField);
    // For each vertex with a surface vertex s: the traceless part of M[s] in the tangent plane,
    // normalValue[s] along the normal; both indexed by the boundary surface's vertex index.
    void applyBoundaryTensors2D(const std::vector<QuonMath::Matrix22>& M, const std::vector<double>& normalValue);
    // The surface field's region elements written into the boundary vertices: each vertex with a
    // surface vertex s takes the tensor and constraint of s (BoundSurfTensorField::applyRegionElems).
    void applyRegionElements(const BoundSurfTensorField& surfaceField);
    // The tensor of each boundary-surface vertex's vertex, by surface vertex index.
    std::vector<QuonMath::Matrix33> boundaryVertexTensors() const;
    // Joins a running stream trace: its worker reads the mesh and vertexTensors without a lock.
    // Edits of the tensors wait through writeTensors; moving or freeing the mesh waits here.
    void waitForStreamTrace();

    // regularGrid[i][j][k]: the cell of lattice indices i (x), j (y), k (z); empty without a grid.
    std::vector<std::vector<std::vector<GridCell>>> regularGrid;
    int32_t regularGridSize = 0;
    // Keep the regular grid and the tetrahedron frames after an export instead of freeing them.
    bool retainExportData = false;
    // Per vertex: the tensors the eraser removed.
    QuonMath::GPAttribute<TetVert, QuonMath::Matrix33> eraseShadow;

    // --- Tetrahedron frames and face transitions (TensorField3DFrames.cpp) ---------------------
    // One eigenvector frame per tet, signs aligned across faces by a breadth-first walk, the
    // transition code of every interior face the walk connects and the axis nearest each
    // boundary face's normal.
    void computeTetFrames();
    // Frees the frame, code and axis arrays; tetTensors and tetInfo stay.
    void clearTetFrames();

    // Per tet: the mean vertex tensor at Frobenius norm 1 (zero when it is zero), its analysis.
    QuonMath::GPAttribute<Tet, QuonMath::Matrix33> tetTensors;
    QuonMath::GPAttribute<Tet, QuonMath::Tensor3DInfo> tetInfo;
    // e0, e1, e2 per tet: right-handed, from the major and medium eigenvectors.
    std::array<QuonMath::GPAttribute<Tet, QuonMath::Vector3>, 3> tetEigenvectors;
    // Per face: 12, 342, 45 or 315 for the sign change between the frames of its two tets; −1
    // where the walk did not connect them and on the boundary.
    QuonMath::GPAttribute<TetFace, int32_t> faceTransitionCodes;
    // Per face: the frame axis of a boundary face's tet nearest its normal; 0 for other faces.
    QuonMath::GPAttribute<TetFace, int32_t> boundaryFaceAxis;
    int32_t boundaryFaceCount = 0;
    int32_t boundaryVertexCount = 0;

    // Faces of the intersection tetrahedron (tetSurface) in the main view: the face picked there
    // and drawn highlighted (−1 none), the face the mode and neutral panels select (1 … 4) and
    // whether that face is drawn on its own ("Show Tet Face").
    int pickedIntersectionFace = -1;
    int selectedTetFace = 1;
    bool showTetFace = false;
    // The selected face drawn translucent by the depth peeling ("Show Trans Tet Face ").
    bool showTetFaceTransparent = false;

private:
    // Builds the field on a mesh for which canHoldField holds; create checks it.
    TensorField3D(Scene* owner, TetMesh* mesh);

    // The four vertex indices of every tetrahedron and one norm per vertex, so that the
    // per-tetrahedron pass of updateTensorInfos reads two flat arrays instead of the elements.
    std::vector<std::array<int32_t, 4>> tetVertexIndices;
    std::vector<double> vertexNorms;
    // How deep the calls of writeTensors are nested.
    int tensorWriteDepth = 0;
};

// The straight degenerate lines end this far out: tan of just under π/2.
inline const double degenerateRayLength = std::tan(1.570796325);

// An element's pattern tensor at local coordinates (x, y) across its curve, in the frame
// (across, across, along the curve).
void curveElementLocalTensor(const TensorCurveElem& element, QuonMath::Matrix33& L, double x, double y);

// 3·√6·det / norm³, exactly 0 for a norm at or below 1e-13: in [−1, 1] for traceless tensors.
double tensorMode(double determinant, double norm);

// Sets a slider's mode parameter, magnitude and right-handed frame from a tensor; the slider
// keeps its mode parameter for a zero tensor.
void setModeSliderFromTensor(ModeSlider* slider, const QuonMath::Matrix33& T);

// Writes into out the part of T in the plane of a and b, for F with rows a, b, c (two unit
// tangents and the unit normal): Fᵀ·P·F with P the traceless completion of the in-plane block of
// F·T·Fᵀ.
void projectTensorToTangentPlane(QuonMath::Matrix33& out, const QuonMath::Matrix33& T, const QuonMath::Vector3& a,
                                 const QuonMath::Vector3& b, const QuonMath::Vector3& c);

// The colour range of the squared-norm surface at level L: 0.9·(√L)³/(3√6), where the
// determinant reaches its extreme (mode ±1), in single precision.
float normIsoColorRange(double level);

// The indices of v's components in ascending order of value; ties keep the order 2, 1, 0.
void sortOrder3(const QuonMath::Vector3& v, int out[3]);
