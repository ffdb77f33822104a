#pragma once
// The object every view draws through. Each scene makes its own painter once its GL context is
// current (contexts share nothing): the painter owns the shader programs, the screen-sized scene
// target and four cached layers, the 512 × 512 off-screen targets of the convolution passes, two
// noise textures, the optional solid texture, the tube templates, the primitive shapes, its
// shader manager and its dual depth peeler, the extracted surfaces' programs and buffers (made at
// their first draw), and carries the display switches the panels set.

#include "OpenGL/ModeSurfaceTracerGL.h"
#include "OpenGL/MovingViewDetail.h"
#include "OpenGL/NeutralSurfaceTracerGL.h"
#include "QuonOGL/src/DualDepthPeeler.h"
#include "QuonOGL/src/OGLFrameBuffer.h"
#include "QuonOGL/src/OGLRenderBuffer.h"
#include "QuonOGL/src/OGLShaderManager.h"
#include "QuonOGL/src/OGLShaderProgram.h"
#include "QuonOGL/src/OGLTexture.h"
#include "QuonOGL/src/OGLTexture3D.h"
#include "QuonOGL/src/OGLVertexBuffer.h"
#include "QuonOGL/src/PrimitiveBuffers.h"
#include "QuonOGL/src/RenderTarget.h"
#include "QuonOGL/src/ScreenTiles.h"
#include "math/GPVector.h"
#include "math/Vector2.h"
#include "math/Vector3.h"
#include "neutral_tracer/ModeSurfaceRecords.h"
#include "neutral_tracer/NeutralSurfaceRecords.h"

#include <GL/glew.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BoundSurfTensorField;
struct CutPlaneMarker;
struct DegenerateCurvesState;
struct DesignState;
struct DiscreteField;
struct DisplaySwitches;
struct FieldAnalysers;
struct FieldPicks;
struct LinearFieldBasis;
struct LinearFieldResults;
struct ModeSurfaceState;
struct SameFramePoints;
struct IsoTriangle;
class ModeSurfaceTracer;
struct SphereSegment;
class NeutralSurfaceParamTracer;
struct NeutralSurfaceState;
struct NeutralParamVertex;
struct ReferenceTet;
class TensorCurveElem;
class TetMesh;
class TriMesh;
class Vertex;
namespace QuonMath {
class Tensor3DInfo;
}

// A direction per surface vertex, in that vertex's tangent frame (tangentU, tangentV).
using VertexDirections = QuonMath::GPAttribute<Vertex, QuonMath::Vector2>;

// What the tube, sphere and glyph routines issued, in order, while a painter's recorder is set:
// tests count and check them without reading pixels.
struct PainterRecord {
    using Tube = TubeSegment;
    struct Sphere {
        QuonMath::Vector3 position;
        double radius;
        std::array<float, 4> color;
    };
    // A glyph's placement: its columns are the rotation's axes, scaled by scale; the marker colour
    // in force when it was drawn.
    struct Glyph {
        QuonMath::Vector3 position;
        std::array<QuonMath::Vector3, 3> axes;
        QuonMath::Vector3 scale;
        std::array<float, 4> color;
    };
    // The design elements' lines and arrows.
    struct Line {
        QuonMath::Vector3 p0, p1;
        std::array<float, 4> color;
    };
    struct Arrow {
        QuonMath::Vector3 position, direction;
        double radius, length;
        std::array<float, 4> color;
    };
    std::vector<Tube> tubes;
    std::vector<Sphere> spheres;
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    std::vector<Arrow> arrows;
    // Each filled section polygon's corners.
    std::vector<std::vector<QuonMath::Vector3>> polygons;
    // The convolution passes: "globalDir" of each field image, then advection and rotation quads.
    std::vector<std::array<float, 2>> licDirections;
    int licAdvections = 0;
    int licRotations = 0;
};

// A viewport-sized render target, as the scene's frame and the painter's scene and layer targets
// are built: a depth texture and an RGBA colour texture, both nearest and clamped (they are read
// texel for pixel).
RenderTarget makeScreenTarget(int width, int height);

// Calls draw with the indices of each polygon of a section record list (count n, then n
// indices); a record of five or more is skipped with its indices, a record running past the
// end ends the list.
void forEachSectionPolygon(const std::vector<int32_t>& records, const std::function<void(const int32_t*, int)>& draw);

class OGLShaderPainter {
public:
    // Builds every resource in the current GL context.
    OGLShaderPainter();
    // Makes the painter's context current (through makeContextCurrent, when set) and releases
    // every GL object it owns in it.
    ~OGLShaderPainter();
    OGLShaderPainter(const OGLShaderPainter&) = delete;
    OGLShaderPainter& operator=(const OGLShaderPainter&) = delete;

    // Drains the GL error queue, one report per error with this source and the given line;
    // true when there was one.
    bool checkGLErrors(int line);
    // Replaces the solid 3D texture by the ".vol" file's content; false for a file refused (the
    // reader said why), which leaves the texture empty.
    bool loadSolidTexture(const std::string& path);
    // The scene target and the four layers at the current viewport's size (made at their next
    // use); marks every layer dirty.
    void resizeRenderTargets();
    // Marks all four cached layers stale.
    void markAllLayersDirty() { layerDirty.fill(true); }
    // Lights 0 and 1 with colour material, normalised normals, both faces filled.
    static void setLitFillState();
    // The fixed state lit, blended, filled drawing starts from: the lit fill state, no 2D
    // texture, alpha blending.
    static void setLitBlendedFillState();
    // Clears colour, depth and stencil to backgroundColor.
    void clearToBackground() const;

    // Emit GL_LINES / GL_LINE_STRIP vertices inside a primitive the caller opened.
    void drawArrowInPlane(const QuonMath::Vector3& centre, const QuonMath::Vector3& axis1,
                          const QuonMath::Vector3& axis2, double angle, double length);
    void drawCircleInPlane(const QuonMath::Vector3& centre, const QuonMath::Vector3& axis1,
                           const QuonMath::Vector3& axis2, double radius);

    // --- Surfaces and tetrahedra (OGLShaderPainterSurfaces.cpp) -------------------------------
    // The sixteen light words of the neutral and mode-surface programs for the current model view.
    std::array<float, 16> lightBlock() const;
    // The mesh's faces coloured by meshColorMode, then the wire frame when showWireframe is on.
    void drawTetCells(const TetMesh* mesh);
    // The clean cut's sections in green: the in-plane polygons facing against the cut normal, the
    // clipped boundary polygons with their face normals; black outlines when showWireframe is on.
    void drawTetSectionPolygons(const TetMesh* mesh);
    void drawMeshEdgesBlack(const TetMesh* mesh);
    // A triangle list coloured by each vertex's kind (its index in the surface, 0 … 3); the
    // selected triangle orange, all grey when grey is set.
    void drawMeshFaces(const TriMesh* faces, int selected, bool grey);
    // Triangle index − 1 of the list alone, in grey; nothing for an index outside 1 … 4.
    void drawMeshFace(const TriMesh* faces, int index);
    void drawMeshEdges(const TriMesh* edges);
    // Translucent yellow triangles at their corners' directions on the sphere of directions; black
    // lines over them when showWireframe is on.
    void drawTranslucentTriangles(const std::vector<NeutralSampleTriangle>& triangles);

    // --- Neutral surfaces (OGLShaderPainterNeutral.cpp) ---------------------------------------
    // The classified surface through its program (neutralSurfaceGL; nothing without a tracer); its
    // clip triangles as black lines when showWireframe is on.
    void drawNeutralSurface(const NeutralSurfaceState& neutral);
    // The parameterised surface routines draw nothing while it is not built (the scene builds it
    // before the frame that first shows it).
    // The parameterised surface through its program (neutralParamSurfaceGL) in the neutral
    // colouring; its triangles as black lines when showWireframe is on.
    void drawNeutralParamSurface(const NeutralSurfaceState& neutral);
    // The parameterised surface's face curves in red: of face 0 … 3, or of every face for any
    // other index.
    void drawNeutralParamCurves(const NeutralSurfaceState& neutral, int face);
    // The parameterised surface on the sphere of directions, translucent yellow, both faces.
    void drawNeutralParamSphereTranslucent(const NeutralSurfaceState& neutral);

    // Clears the target, then the mesh's visible boundary faces with the solid texture, whose cube
    // spans the box −1 … 1; the clean cut's sections follow. Nothing without a mesh or a texture.
    void drawSolidTextureSurface(const TetMesh* mesh);
    // The clean cut's sections with the solid texture.
    void drawSolidTextureSection(const TetMesh* mesh);

    // --- Triangle regions (OGLShaderPainterRegions.cpp) ------------------------------------------
    // Triangles with per-corner colours, lit from their normals turned towards the viewer; with
    // unitBall the corners are mapped into the unit ball first.
    void drawTriangleRegions(const std::vector<IsoTriangle>& triangles, bool unitBall);
    // The same for a surface's triangles, in grey.
    void drawRegionSurface(const TriMesh* surface, bool unitBall);

    // --- Glyphs (OGLShaderPainterGlyphs.cpp) ----------------------------------------------------
    // One glyph per mesh vertex whose tensor norm is at least 1e-12.
    void drawSuperquadricGlyphs(const DiscreteField& field, const DesignState& design);
    // One superquadric glyph of the analysed tensor at the origin, its axes scaled by the
    // uniform scale; none below the glyph norm (its shape would be 0/0).
    void drawSuperquadricGlyph(const QuonMath::Tensor3DInfo& info, double scale);
    void drawCubeGlyphs(const DiscreteField& field, const DesignState& design);
    void drawCrossedEllipsoidGlyphs(const DiscreteField& field, const DesignState& design);
    // The traced degenerate curves as glyph tubes with point spheres, point glyphs and end caps.
    void drawCutPlaneGlyphs(const DegenerateCurvesState& curves, const DiscreteField& field);

    // --- Curves, tubes, streamlines and markers (OGLShaderPainterCurves.cpp) -------------------
    // A sphere of primSphere at p; the caller has begun phongColorProgram and set its colour
    // through setMarkerColor.
    void drawSphere(double radius, const QuonMath::Vector3& p);
    void setMarkerColor(float r, float g, float b, float a);
    // A segment list as consecutive pairs, one yellow tube each; an odd last point is left out.
    void drawSegmentPairTubes(const std::vector<QuonMath::Vector3>& points);
    // Yellow tubes between the complete pairs of a picked-point list, spheres at every point.
    void drawPickedPointTubes(const std::vector<QuonMath::Vector3>& points);
    // The field's two section directions a, b and their opposites (a, b, −a, −b) on the Veronese
    // sphere: yellow on a's side, dark yellow on the other.
    void drawSpherePoints(const LinearFieldResults& results);
    // A sphere of radius 0.02 (not scaled by the zoom) at each point, in the colour of the same
    // index; points without a colour are left out.
    void drawMarkerSpheres(const std::vector<QuonMath::Vector3>& points, const std::vector<QuonMath::Vector3>& colors);
    // The A-patch's control points as spheres, red for a positive coefficient and blue for the
    // others, then its polygons as thin black outlines.
    void drawDesignPoints(const ModeSurfaceState& surfaces);
    void drawDegenerateCurveTubes(const DegenerateCurvesState& curves, const LinearFieldResults& results,
                                  const DisplaySwitches& switches);
    // The linear field's degenerate curves: a polyline (result kind 1) or rays through −c.
    void drawDirectionRayTubes(const LinearFieldResults& results, const DisplaySwitches& switches, bool unitBall);
    void drawSpherePolylineTubes(const LinearFieldResults& results, bool unitBall);
    void drawStreamlineTubes(const FieldAnalysers& analysers, const DiscreteField& field);
    // Three lines from −1 to 1, black to red, green, blue; the origin sphere when showOrigin.
    void drawAxes();
    // Capped tubes between the given ends, in one draw.
    void drawTubeSegments(const std::vector<PainterRecord::Tube>& tubes);

    // --- The icosphere tube scene (OGLShaderPainterTubes.cpp) ----------------------------------
    // Clears the frame, then the neutral surface's icosphere parameterisation: grey triangles with
    // black outlines, yellow tubes around the triangles at an edge crossing, red spheres at singular
    // samples.
    void drawTubeScene(const NeutralSurfaceState& neutral);

    // --- Design elements and their handles (OGLShaderPainterDesign.cpp) -----------------------
    // The field's curve elements: curve, point spheres of sphereScale × 0.02 and frames; the current
    // element's orientation constraints while the field shows them; per-point orientations.
    void drawCurveDesignElements(double sphereScale, const DesignState& design, const DisplaySwitches& switches);
    // Each stroke sample a black ellipsoid, each covered vertex a disc, yellow for the selected
    // element and blue for the others; with tool mode 3 only marked vertices (GPElement::flag).
    void drawSurfaceRegionElements(const BoundSurfTensorField* field, int toolMode);
    // A shaft of length |length| from position along direction and a cone at its end, pointing
    // back when length < 0; the caller has begun phongColorProgram and set its colour.
    void drawArrow(const QuonMath::Vector3& position, const QuonMath::Vector3& direction, double radius, double length);
    // One line inside a GL_LINES batch the caller opened.
    void drawDesignLine(const QuonMath::Vector3& p0, const QuonMath::Vector3& p1, const std::array<float, 4>& color);

    // --- Line integral convolution (OGLShaderPainterLic.cpp) -------------------------------------
    // The convolution texture of an N-symmetry direction field on mesh, computed in the 512 × 512
    // images and drawn onto the surface in the current frame buffer. An empty field, or one whose
    // size is not the mesh's vertex count (reported once), draws nothing.
    void drawNSymFieldLIC(const TriMesh* mesh, const VertexDirections& field, int N, bool colored);
    // The field's slice-plane line field under its placement, while that field is enabled.
    void drawFieldSurfaceLIC(const FieldPicks& picks);
    // The same disk under the same placement, plain grey and lit on both sides: the plane through
    // the picked degenerate point without its convolution.
    void drawPickedCurvePlaneDisk(const FieldPicks& picks);
    void drawSurfaceLICWithMatrix(const std::array<float, 16>& matrix, const TriMesh* mesh,
                                  const VertexDirections& directions);
    // The surface field's singularities: spheres, yellow for a positive index, else cyan, with red
    // strokes along their separatrix directions.
    void drawSurfaceSingularities(const BoundSurfTensorField* surfaceField);

    // --- The sphere of directions (OGLShaderPainterSphere.cpp) ----------------------------------
    // Each routine draws the sphere mesh's triangles with the vertex positions as directions.
    void drawNeutralLevelSetSphere(const TriMesh* sphere, const LinearFieldResults& results);
    void drawMedianEigenvectorSphereLIC(const TriMesh* sphere, const VertexDirections& first,
                                        const VertexDirections& second, const LinearFieldResults& results,
                                        const DisplaySwitches& switches, double mode);
    // Grey at alpha 0.1, back faces first; writes no depth.
    void drawTranslucentSphereShell(const TriMesh* sphere);
    // Clears the current frame, then the sphere at infinity of the field's linear part.
    void drawInfiniteSphere(const LinearFieldBasis& basis, const TriMesh* sphere);

    // The segment attributes of streamtubeDegenNewProgram, at locations firstTubeAttrib on.
    static constexpr int firstTubeAttrib = 10;
    static constexpr int tubeAttribCount = 5;
    static constexpr const char* tubeAttribNames[tubeAttribCount] = {"p0", "p1", "color0", "color1", "radius"};
    // The glyph attributes of superquadricProgram, at locations firstGlyphAttrib on: centre, the
    // three axes scaled to the glyph's extents, (c_l, c_p, singleton1, singleton2), band colours.
    static constexpr int firstGlyphAttrib = 2;
    static constexpr int glyphAttribCount = 7;
    static constexpr const char* glyphAttribNames[glyphAttribCount] = {
        "glyphCenter", "glyphAxis0", "glyphAxis1", "glyphAxis2", "glyphShape", "bandCol1", "bandCol2"};

    // Set by tests: the routines above append what they issue.
    PainterRecord* recorder = nullptr;

    // --- Mode surfaces (OGLShaderPainterModeSurface.cpp) ------------------------------------------
    // Each draws nothing while there is no tracer (the scene builds it before the frame that first
    // shows it); each leaves fill mode, no polygon offset and depth writes on.
    // The tracers through the mode-surface program (modeSurfaceGL): the first in colour mode 4
    // (its modeColors entry), 3 (by normal), 1 beside a second surface, else 0; the second tracer,
    // while "Show Two MS All (Para)" is on, in 4, 3 or 2. compress maps every position into the unit
    // ball.
    void drawModeSurfaceShaded(const ModeSurfaceState& surfaces, bool compress);
    // One tracer (the second when second is set): translucent on the sphere of directions, or
    // through the mode-surface program in colour mode 4, 3 or 0; wire adds black lines.
    void drawModeSurface(const ModeSurfaceState& surfaces, bool translucent, bool wire, bool compress, bool second);
    // The Veronese view's mode surface: the tracer's per-tetrahedron triangles on the sphere of
    // directions at 1.01 times, mirrored vertices negated, translucent yellow, both faces.
    void drawModeSurfaceColored(const ModeSurfaceState& surfaces);
    // Inside the depth peeling: the tracers' triangles and far triangles in the peel colours.
    void drawModeSurfacePeel(const ModeSurfaceState& surfaces, bool unitBall, int side);
    // The first tracer's triangles as black lines, its far triangles red.
    void drawModeSurfaceWireframe(const ModeSurfaceState& surfaces);

    // --- Mode-surface curves and markers (OGLShaderPainterModeCurves.cpp) -----------------------
    // Tubes and spheres sized by zoom. The routines reading the tracer draw nothing while there is
    // none. "On sphere" draws a
    // mode-surface vertex at its direction (negated for a mirrored curve entry), else at its
    // position; a vertex's flag is its valid member.
    // The field's critical points as sphere pairs (p and −p), coloured by kind: at their directions
    // pushed out to 1e8 (mapped into the unit ball with mapToBall), or with markedOnly at the
    // positions of those of kind other than 0.
    void drawPointSpheres(const LinearFieldResults& results, bool markedOnly, bool mapToBall);
    // Red spheres at the tracer's edge crossings (kind 2): every one of the vertex list, or with
    // perTet those listed by each tetrahedron's patch, on the sphere of directions.
    void drawModeDegeneratePoints(const ModeSurfaceState& surfaces, bool perTet);
    // Spheres at the ends of each tetrahedron's curves: at mode 0 a yellow one at each curve's
    // complex-boundary first point, else green (yellow with the yellow-curve switch) ones at both
    // ends of curves that begin and end on the complex boundary.
    void drawModeCurvePoints(const ModeSurfaceState& surfaces, bool onSphere);
    // Blue tubes along each tetrahedron's curves, except between two complex-boundary vertices.
    void drawModeCurveTubes(const ModeSurfaceState& surfaces, bool onSphere);
    // Only those between two complex-boundary vertices, green (yellow with the yellow-curve switch).
    void drawModeCurveKind4Tubes(const ModeSurfaceState& surfaces, bool onSphere);
    // The curves as black lines with a red sphere at every point.
    void drawModeCurveLines(const ModeSurfaceState& surfaces);
    // Per-tetrahedron diagnostics on the sphere of directions, record by record up to the first
    // without boundary pieces. Each boundary piece stands for a patch and is drawn as a closed
    // line: red and wide for the selected one with highlight, black with outline, its points as
    // orange spheres in the selected record with points; with curve, the selected record's
    // selected piece as a magenta loop with its first three points red, green and blue.
    void drawModeTetBoundaries(const ModeSurfaceState& surfaces, int selectedTet, int selectedPatch, int selectedCurve,
                               bool highlight, bool outline, bool points, bool curve);
    // The points of every boundary piece as green spheres, record by record up to the first
    // without pieces.
    void drawModeTetPoints(const ModeSurfaceState& surfaces);
    // One sphere per vertex record coloured by kind and flag: every record at its direction, or
    // only the flagged ones at their positions.
    void drawSampleSpheres(std::vector<ModeSurfaceVertex> vertices, bool onSphere = false);
    // The tracer's far vertices green, then the field's infinite dual vertices cyan; nothing
    // without a tracer (none is built).
    void drawFieldPointSpheres(const ModeSurfaceState& surfaces, bool onSphere, bool mapToBall);
    // The field's level-set vertices: green when flagged and not in the complex region, else red.
    void drawModeTracerSpheres(const ModeSurfaceState& surfaces, bool onSphere);
    // Five segment lists as tubes, red, yellow, green, blue and white (all blue with blue): lists
    // 0 … 3 while tetMesh shows the intersection tetrahedron, list 4 while it shows the infinity
    // intersection.
    void drawSegmentTubes(const std::array<std::vector<SphereSegment>, 5>& lists, bool blue);
    // The tracer's complex-boundary arcs as tubes in a palette by arc (all green with green),
    // spheres at their points with points; mapToBall maps the tube ends into the unit ball.
    void drawCurveTubesAndPoints(const ModeSurfaceState& surfaces, bool points, bool mapToBall, bool green);
    // Green spheres of radius 0.02 at the enabled gamma-r zero points: at their directions with
    // first, else at their points in space.
    void drawConstraintSpheres(const SameFramePoints& points, bool first);

    // --- Display switches and settings ---------------------------------------------------------
    bool showIntersectionTetWire = false;
    bool showIntersectionTetTrans = false;
    bool showIntersectionTetTransGrey = false;
    // 0 vertex colours, 1 face colours, 2 corner colours, 3 tetrahedron colours.
    int meshColorMode = 0;
    bool showWireframe = false;
    bool showVeroneseWireframe = false;
    bool coloredLicNoise = true;
    std::array<float, 4> backgroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
    int ssaoDisplayType = 2;
    double nearPlane = 0.1;
    double farPlane = 8.0;
    bool ssaoEnabled = true;
    bool showOrigin = true;
    // The scene's current zoom: markers and tubes scale with it.
    double zoom = 1.0;
    // Set by the scene for each frame: the view moves (its layers are drawn straight into the frame).
    bool viewMoving = false;
    // Set by the scene for each frame: tubes and glyphs take a tessellation for their size on screen
    // and what lies outside the view or under a pixel is left out.
    bool sizedDetail = false;
    // Not owned.
    TetMesh* tetMesh = nullptr;
    TriMesh* surfaceMesh = nullptr;
    // What the depth peeling's passes draw of the field, named by the main scene before peeling.
    const ReferenceTet* peelTet = nullptr;
    const ModeSurfaceState* peelSurfaces = nullptr;
    const DisplaySwitches* peelSwitches = nullptr;
    bool peelUnitBall = false;
    // Set by the owning scene: makes the painter's own context current before it releases
    // its GL objects.
    std::function<void()> makeContextCurrent;

    // --- The extracted surfaces' GL objects, made at their first draw ---------------------------
    // One program draws both mode-surface tracers: the light block is filled before each draw.
    ModeSurfaceTracerGL modeSurfaceGL;
    NeutralSurfaceTracerGL neutralSurfaceGL;
    NeutralSurfaceTracerGL neutralParamSurfaceGL;

    // --- Programs (owned by shaderManager) -----------------------------------------------------
    GLuint attribK = 1;
    GLuint attribLX = 8;
    GLuint attribLY = 9;
    OGLShaderProgram* nsymInitProgram = nullptr;
    OGLShaderProgram* nsymRotProgram = nullptr;
    OGLShaderProgram* nsymComposeColorProgram = nullptr;
    OGLShaderProgram* medianEigenvectorSphereProgram = nullptr;
    OGLShaderProgram* infiniteSphereProgram = nullptr;
    OGLShaderProgram* neutralLevelSetProgram = nullptr;
    OGLShaderProgram* nsymComposeGrayProgram = nullptr;
    OGLShaderProgram* nsymComposeNoShadeColorProgram = nullptr;
    OGLShaderProgram* nlicProgram = nullptr;
    OGLShaderProgram* normalsProgram = nullptr;
    OGLShaderProgram* texture3DProgram = nullptr;
    OGLShaderProgram* phongColorProgram = nullptr;
    OGLShaderProgram* superquadricProgram = nullptr;
    OGLShaderProgram* ssaoProgram = nullptr;
    OGLShaderProgram* composeLayerProgram = nullptr;
    OGLShaderProgram* streamtubeSquareProgram = nullptr;
    OGLShaderProgram* streamtubeDegenProgram = nullptr;
    OGLShaderProgram* streamtubeDegenNewProgram = nullptr;

    // --- Scene target and cached layers (viewport-sized) ---------------------------------------
    // Every target makes its GL objects at its first use (RenderTarget).
    // Layer 0 tetrahedra, 1 element glyphs, 2 arrow and cell glyphs, 3 curves, tubes and
    // cut-plane glyphs.
    static constexpr int layerCount = 4;
    RenderTarget sceneFbo = makeScreenTarget(1, 1);
    const OGLTexture& sceneDepthTex() { return sceneFbo.depthTexture(); }
    const OGLTexture& sceneColorTex() { return sceneFbo.colorTexture(); }
    std::array<RenderTarget, layerCount> layerFbo = {makeScreenTarget(1, 1), makeScreenTarget(1, 1),
                                                     makeScreenTarget(1, 1), makeScreenTarget(1, 1)};
    const OGLTexture& layerDepthTex(int i) { return layerFbo[static_cast<size_t>(i)].depthTexture(); }
    const OGLTexture& layerColorTex(int i) { return layerFbo[static_cast<size_t>(i)].colorTexture(); }
    std::array<bool, layerCount> layerDirty = {true, true, true, true};
    // The tiles of each layer that hold something, found when the layer is drawn: compositing a
    // layer shades only these.
    std::array<std::vector<ScreenRect>, layerCount> layerTiles;
    // The depth a layer's tiles are found in, kept from frame to frame (readTilesNearerThanFar).
    std::vector<float> layerDepthReadback;

    // --- Off-screen targets of the convolution passes (512 × 512, never resized) ----------------
    // Their frame buffers share one depth render buffer, declared first so it goes last.
    static constexpr int offscreenSize = 512;
    OGLRenderBuffer offscreenDepth{offscreenSize, offscreenSize, GL_DEPTH_COMPONENT};
    std::array<RenderTarget, 2> fieldImageFbo = {makeOffscreenTarget(GL_RGBA, GL_UNSIGNED_BYTE),
                                                 makeOffscreenTarget(GL_RGBA, GL_UNSIGNED_BYTE)};
    RenderTarget fieldImage2Fbo = makeOffscreenTarget(GL_RGBA, GL_UNSIGNED_BYTE);
    RenderTarget normalsImageFbo = makeOffscreenTarget(GL_RGBA, GL_UNSIGNED_BYTE);
    std::array<RenderTarget, 4> licImageFbo = {
        makeOffscreenTarget(GL_RGBA32F, GL_FLOAT), makeOffscreenTarget(GL_RGBA32F, GL_FLOAT),
        makeOffscreenTarget(GL_RGBA32F, GL_FLOAT), makeOffscreenTarget(GL_RGBA32F, GL_FLOAT)};
    const OGLTexture& fieldImage(int i) { return fieldImageFbo[static_cast<size_t>(i)].colorTexture(); }
    const OGLTexture& fieldImage2() { return fieldImage2Fbo.colorTexture(); }
    const OGLTexture& normalsImage() { return normalsImageFbo.colorTexture(); }
    const OGLTexture& licImage(int k) { return licImageFbo[static_cast<size_t>(k)].colorTexture(); }

    // --- Other resources -------------------------------------------------------------------------
    static constexpr int colorNoiseSize = 128;
    static constexpr int greyNoiseSize = 160;
    std::unique_ptr<OGLTexture> colorNoiseTex;
    std::unique_ptr<OGLTexture> greyNoiseTex;
    // Null until loadSolidTexture.
    std::unique_ptr<OGLTexture3D> solidTexture;
    std::unique_ptr<OGLVertexBuffer> squareTubeTemplate;
    std::unique_ptr<OGLVertexBuffer> roundTubeTemplate;
    std::unique_ptr<OGLVertexBuffer> cappedTubeTemplate;
    // The segments of the tube routine under way, one instance of cappedTubeTemplate each.
    std::unique_ptr<OGLVertexBuffer> tubeInstances;
    // The superquadric glyphs of the routine under way, one instance of primSphere each: those
    // with right-handed axes, then those with left-handed ones (their quads turn the other way).
    std::array<std::unique_ptr<OGLVertexBuffer>, 2> glyphInstances;
    // While the view moves: a capped tube template per level of movingTubeDetails but the last
    // (cappedTubeTemplate), a unit sphere per level of movingGlyphDetails (shared corners), and
    // their instances.
    std::array<std::unique_ptr<OGLVertexBuffer>, movingTubeLevels - 1> movingTubeTemplates;
    std::array<std::unique_ptr<OGLVertexBuffer>, movingGlyphLevels> movingGlyphSpheres;
    std::array<std::unique_ptr<OGLVertexBuffer>, movingTubeLevels - 1> movingTubeInstances;
    std::array<std::array<std::unique_ptr<OGLVertexBuffer>, 2>, movingGlyphLevels> movingGlyphInstances;
    std::unique_ptr<PrimitiveBuffers> primitives;
    std::unique_ptr<OGLShaderManager> shaderManager;

    // Made at its first use, with the context current: most sessions never peel, and its four
    // programs cost the first frame.
    DualDepthPeeler& depthPeeler();
    // The viewport the peeler takes, now or when it is made.
    void placeDepthPeeler(int offsetX, int offsetY, int width, int height);

private:
    // One of the clean cut's two polygon lists: the in-plane polygons facing against the cut
    // normal, or the clipped boundary polygons with their face normals; with textured each corner
    // carries its solid-texture coordinate.
    void drawSectionList(const TetMesh* mesh, bool inPlane, bool textured);
    void loadPrograms();
    std::unique_ptr<DualDepthPeeler> depthPeeler_;
    std::array<int, 4> peelerViewport_ = {0, 0, 0, 0};
    // A 512 × 512 convolution target of this colour format over offscreenDepth.
    RenderTarget makeOffscreenTarget(GLint internalFormat, GLenum type) const;
    void createNoiseTextures();
    void createTubeTemplates();
    // drawTube between these adds a segment; endTubes draws them all in one call per template.
    void beginTubes();
    void endTubes();
    // One segment of a capped tube template, drawn by endTubes.
    void drawTube(const QuonMath::Vector3& p0, const QuonMath::Vector3& p1, const QuonMath::Vector3& color0,
                  const QuonMath::Vector3& color1, double radius);
    // Steps 3 and 4 of the degenerate-curve tubes: the linear field's curves in the colours.
    void drawLinearFieldCurves(const LinearFieldResults& results, const std::vector<QuonMath::Vector3>& colors,
                               bool unitBall, double radius);
    // Steps of drawNSymFieldLIC: the field image of one direction, the advection passes with
    // their rotations into licImage[k], the normals image.
    void drawNormalsImage(const TriMesh* mesh);
    void drawFieldImage(RenderTarget& target, const TriMesh* mesh, const VertexDirections& field, int N, float angle);
    void advectNoise(int k, const OGLTexture& noise, const OGLTexture& field, int pass);
    void rotateFieldImage(int source, int N);
    // The size check of a direction field; a mismatch is reported once until the sizes change.
    bool fieldFitsMesh(const TriMesh* mesh, const VertexDirections& field);
    std::array<size_t, 2> reportedFieldMismatch = {0, 0};
    void recordGlyph(const QuonMath::Vector3& position, const std::array<QuonMath::Vector3, 3>& axes,
                     const QuonMath::Vector3& scale);
    // addSuperquadricGlyph between these adds a glyph; endSuperquadricGlyphs draws them with
    // superquadricProgram, one call per hand of frame and sphere.
    void beginSuperquadricGlyphs();
    void endSuperquadricGlyphs();
    // The superquadric of the analysed tensor at position, its extents scaled by size.
    void addSuperquadricGlyph(const QuonMath::Tensor3DInfo& info, const QuonMath::Vector3& position, double size);
    // primSphere under the matrix with the scaled axes as columns, at position.
    void drawEllipsoid(const QuonMath::Vector3& position, const std::array<QuonMath::Vector3, 3>& axes,
                       const QuonMath::Vector3& scale);
    void drawOrientationConstraints(const TensorCurveElem& element);
    std::array<float, 4> markerColor = {1.0f, 1.0f, 1.0f, 1.0f};
    // The tubes and glyphs of the routine under way.
    std::vector<TubeSegment> pendingTubes;
    std::vector<GlyphInstance> pendingGlyphs;
};

// The surface field's point elements: rectangles, axes, arrows or singular spokes and circles,
// and the handle spheres the editing tools pick.
void drawSurfaceDesignElements(OGLShaderPainter& painter, const BoundSurfTensorField* field);
// The traced degenerate curves as blue line strips through their points.
void drawDegenerateCurveLines(const DegenerateCurvesState& curves);
// The hyperstreamline tracer's lines, read under its lock while its worker may append.
void drawTracerStreamlineLines(const FieldAnalysers& analysers);
// The surface field's separatrix lines, red.
void drawSurfaceSeparatrices(const BoundSurfTensorField* surfaceField);
// What every convolution and sphere routine leaves: blend colour (1, 1, 1, 1), blending off,
// depth test on, texture unit 0 active.
void restoreLicState();
// A sphere vertex's direction: p / |p|, or p itself at the origin.
QuonMath::Vector3 sphereDirection(const QuonMath::Vector3& p);
// The normal a region triangle is lit with: the stored one, or with unitBall the unit normal of
// the (mapped) corners, left unnormalised when it has no length; negated when it points away
// from the viewer, whose axis is the model view's third row.
QuonMath::Vector3 regionTriangleNormal(const QuonMath::Vector3 corners[3], const QuonMath::Vector3& stored,
                                       bool unitBall, const QuonMath::Vector3& viewAxis);
// The view box's six faces in light grey; corners c0 … c3 are its y = 1 face, c4 … c7 the y = −1 one.
void drawBoxFaces(const std::array<QuonMath::Vector3, 8>& corners);
// The cut-plane marker as a quad in its plane, red when selected, else purple.
void drawCutPlaneQuad(const CutPlaneMarker& marker);
// The marker's quad alone, in the current state (the depth-peel pass draws it translucent).
void sendCutPlaneQuad(const CutPlaneMarker& marker);

// The current model view and P·MV, column-major floats.
struct CurrentMatrices {
    std::array<float, 16> mv{};
    std::array<float, 16> mvp{};
};
CurrentMatrices readCurrentMatrices();
// The current model view, projection and viewport.
ScreenMeasure currentScreenMeasure();

inline void sendPosition(const QuonMath::Vector3& p)
{
    glVertex3d(p.x, p.y, p.z);
}
inline void sendNormalAndVertex(const QuonMath::Vector3& n, const QuonMath::Vector3& p)
{
    glNormal3d(n.x, n.y, n.z);
    glVertex3d(p.x, p.y, p.z);
}
// Runs draw in line mode, black, width 1, no smoothing; back to fill mode after.
void drawAsBlackLines(const std::function<void()>& draw);

// Immediate-mode batches of the extractions' records, each vertex's normal then its position.
void drawTriangleRecords(const std::vector<NeutralClipTriangle>& triangles);
void drawTriangleRecords(const std::vector<std::array<ModeSurfaceVertex, 3>>& triangles);
// At the corners' directions, as normal and position.
void drawTriangleRecordsOnSphere(const std::vector<NeutralSampleTriangle>& triangles);
void drawTriangleRecordsOnSphere(const std::vector<std::array<ModeSurfaceVertex, 3>>& triangles);
void drawIndexedTriangles(const std::vector<NeutralParamVertex>& vertices,
                          const std::vector<std::array<int, 3>>& triangles);
// The directions of a parameterised triangle's corners, oriented alike: the first non-singular
// corner's made positive for the tracer's first tetrahedron, singular corners turned towards it,
// the others positive each.
std::array<QuonMath::Vector3, 3> orientedParamDirections(const NeutralSurfaceParamTracer& tracer,
                                                         const std::array<int, 3>& triangle);
// Every triangle of the parameterised surface at its oriented directions, as normal and position.
void drawOrientedParamTriangles(const NeutralSurfaceParamTracer& tracer);
void drawQuadRecords(const std::vector<NeutralSurfaceQuad>& quads);
void drawQuadRecordsOnSphere(const std::vector<NeutralSurfaceQuad>& quads);
void drawWideQuadRecordsOnSphere(const std::vector<TetQuad>& quads);
// Neutral quads as black lines, at their points or at their directions; mode-surface quads at
// their directions.
void drawQuadListWireframe(const std::vector<NeutralSurfaceQuad>& quads);
void drawQuadListWireframeOffset(const std::vector<NeutralSurfaceQuad>& quads);
void drawQuadListWireframeWide(const std::vector<TetQuad>& quads);
// The triangles of a surface as black lines over an offset (the Veronese view's tet-mesh mode
// surface).
void drawTriangleListWireframe(const TriMesh* surface);

// Noise channel of a random draw v in 0 … 255: white exactly for v mod 255 in 127 … 254.
unsigned char noiseThreshold(int v);
