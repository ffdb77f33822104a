// The painter's members, construction and resources: programs, render targets, noise
// textures, tube templates; the plane arrow and circle of the surface design elements.

#include "OpenGL/OGLShaderPainter.h"

#include "QuonOGL/src/OGLOutput.h"
#include "math/Constants.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using QuonMath::Vector3;

namespace {

// One row of the table that loadPrograms walks: where the program is stored, its shader pair, and
// which attribute bindings need a second link.
struct ProgramFiles {
    // A pointer to member, so that loadPrograms can store each program through this->*member.
    OGLShaderProgram* OGLShaderPainter::*member;
    const char* vertex;
    const char* fragment;
    // Binds "K", "LX" and "LY" to their locations and links again.
    bool bindK;
    // Binds only "LX" and "LY", then links again.
    bool bindFrame;
};

// In the order the programs are created.
const ProgramFiles programFiles[] = {
    {&OGLShaderPainter::nsymInitProgram, "../shaders/nsym/NSymInit3.vert", "../shaders/nsym/NSymInit.frag", true, true},
    {&OGLShaderPainter::nsymRotProgram, "../shaders/nsym/NSymRot.vert", "../shaders/nsym/NSymRot.frag", false, true},
    {&OGLShaderPainter::nsymComposeColorProgram, "../shaders/nsym/NSymCompose.vert",
     "../shaders/nsym/NSymComposeColor.frag", false, false},
    {&OGLShaderPainter::medianEigenvectorSphereProgram,
     "../shaders/modeSurface/ModeSurfaceMedianEigenvectorSphere.vert",
     "../shaders/modeSurface/ModeSurfaceMedianEigenvectorSphere.frag", false, true},
    {&OGLShaderPainter::infiniteSphereProgram, "../shaders/modeSurface/ModeSurfaceInfinteSphere.vert",
     "../shaders/modeSurface/ModeSurfaceInfinteSphere.frag", false, false},
    {&OGLShaderPainter::neutralLevelSetProgram, "../shaders/modeSurface/NeutralLevelSet.vert",
     "../shaders/modeSurface/NeutralLevelSet.frag", false, false},
    {&OGLShaderPainter::nsymComposeGrayProgram, "../shaders/nsym/NSymCompose.vert",
     "../shaders/nsym/NSymComposeGray.frag", false, false},
    {&OGLShaderPainter::nsymComposeNoShadeColorProgram, "../shaders/nsym/NSymCompose.vert",
     "../shaders/nsym/NSymComposeNoShadeColor.frag", false, false},
    {&OGLShaderPainter::nlicProgram, "../shaders/nsym/NLic.vert", "../shaders/nsym/NLic.frag", false, false},
    {&OGLShaderPainter::normalsProgram, "../shaders/nsym/normals.vert", "../shaders/nsym/normals.frag", false, false},
    {&OGLShaderPainter::texture3DProgram, "../shaders/texture3D.vert", "../shaders/texture3D.frag", false, false},
    {&OGLShaderPainter::phongColorProgram, "../shaders/phongColor.vert", "../shaders/phongColor.frag", false, false},
    {&OGLShaderPainter::superquadricProgram, "../shaders/superquadric.vert", "../shaders/superquadric2.frag", false,
     false},
    {&OGLShaderPainter::ssaoProgram, "../shaders/SSAO.vert", "../shaders/SSAO.frag", false, false},
    {&OGLShaderPainter::composeLayerProgram, "../shaders/applySceneComponentFBO.vert",
     "../shaders/applySceneComponentFBO.frag", false, false},
    {&OGLShaderPainter::streamtubeSquareProgram, "../shaders/streamtubeSquare.vert", "../shaders/streamtubeSquare.frag",
     false, false},
    {&OGLShaderPainter::streamtubeDegenProgram, "../shaders/streamtubeDegen.vert", "../shaders/streamtubeDegen.frag",
     false, false},
    {&OGLShaderPainter::streamtubeDegenNewProgram, "../shaders/streamtubeDegenNew.vert",
     "../shaders/streamtubeDegenNew.frag", false, false},
};

// A texture of the given layout with these filters and the same wrap on s and t.
std::unique_ptr<OGLTexture> makeTexture(int width, int height, const void* data, GLint internalFormat, GLenum format,
                                        GLenum type, GLint filter, GLint wrap)
{
    // One filter serves both minification and magnification, on a 2D target.
    return std::make_unique<OGLTexture>(width, height, data, internalFormat, format, type, filter, filter,
                                        GL_TEXTURE_2D, wrap, wrap);
}

// One template vertex: normal, texture coordinate (s, t, 0), position.
void templateVertex(OGLVertexBuffer& batch, const Vector3& normal, float s, float t, const Vector3& position)
{
    batch.normal3v(normal);
    batch.texCoord(s, t, 0.0f);
    batch.vertex3v(position);
}

// Round tube sides of the given number of sectors; a capped template (capBands > 0) adds a
// half-sphere of that many bands at each end of every sector.
std::unique_ptr<OGLVertexBuffer> makeRoundTemplate(int sectors, int capBands)
{
    // The side positions lie on the unit circle at z 0 for both ends; the two ends differ only in
    // the texture t, 0 or 1.
    auto batch = std::make_unique<OGLVertexBuffer>(GL_QUADS, GL_STATIC_DRAW);
    batch->begin();
    for (int k = 0; k < sectors; ++k) {
        // Sector k spans angles 2πk/n to 2π(k+1)/n and u from k/n to (k+1)/n. Example: with 4
        // sectors, sector 1 runs from π/2 to π, with u from 0.25 to 0.5.
        const float theta0 = static_cast<float>(k * QuonMath::twoPi / sectors);
        const float theta1 = static_cast<float>((k + 1) * QuonMath::twoPi / sectors);
        const float u0 = static_cast<float>(k) / sectors, u1 = static_cast<float>(k + 1) / sectors;
        const Vector3 side0(std::cos(theta0), std::sin(theta0), 0.0f), side1(std::cos(theta1), std::sin(theta1), 0.0f);
        templateVertex(*batch, side0, u0, 1.0f, side0);
        templateVertex(*batch, side0, u0, 0.0f, side0);
        templateVertex(*batch, side1, u1, 0.0f, side1);
        templateVertex(*batch, side1, u1, 1.0f, side1);
        if (capBands == 0)
            continue;
        for (const float t : {0.0f, 1.0f}) {
            // The cap at "p0" covers the southern half-sphere, the one at "p1" the northern.
            const float sign = t == 0.0f ? -1.0f : 1.0f;
            // A unit-sphere point at latitude phi and longitude theta; z is sin phi, so the t 0
            // cap reaches down to z −1 and the t 1 cap up to z 1.
            auto capPoint = [](float phi, float theta) {
                return Vector3(std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi));
            };
            for (int j = 1; j <= capBands; ++j) {
                // Band j spans latitudes (j−1)·π/(2·capBands) to j·π/(2·capBands), signed by the
                // cap. Example: with capBands 2, the bands are 0 to π/4 and π/4 to π/2. In the
                // last band both corners at the pole meet, so that quad closes to a triangle.
                const float phiA = static_cast<float>(sign * (j - 1) * QuonMath::pi / (2.0 * capBands));
                const float phiB = static_cast<float>(sign * j * QuonMath::pi / (2.0 * capBands));
                // Counter-clockwise seen from outside, as the sides are, so closed tubes can
                // cull their back faces.
                const float thetaFirst = t == 0.0f ? theta0 : theta1, thetaLast = t == 0.0f ? theta1 : theta0;
                const std::pair<float, float> corners[4] = {
                    {phiA, thetaFirst}, {phiB, thetaFirst}, {phiB, thetaLast}, {phiA, thetaLast}};
                for (const auto& [phi, theta] : corners) {
                    const Vector3 p = capPoint(phi, theta);
                    // The exact comparison holds because thetaFirst and thetaLast are copies of
                    // theta0 and theta1.
                    templateVertex(*batch, p, theta == theta0 ? u0 : u1, t, p);
                }
            }
        }
    }
    // Neighbouring quads share corners: each tube shades under a third of the emitted vertices.
    batch->endShared();
    return batch;
}

std::unique_ptr<OGLVertexBuffer> makeSquareTemplate()
{
    // The first corner is repeated at the end so that side k can run from corner k to corner k+1.
    // Each side's normal points outward: side 0, from (−1,−1) to (−1,1), faces −x.
    const float corners[5][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const Vector3 normals[4] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}};
    auto batch = std::make_unique<OGLVertexBuffer>(GL_QUADS, GL_STATIC_DRAW);
    batch->begin();
    // The streamline tubes' grey: a batch's colours replace the current colour, and the batch's
    // own start value is transparent black.
    batch->color(0.5f, 0.5f, 0.5f, 1.0f);
    for (int k = 0; k < 4; ++k) {
        const Vector3 c0(corners[k][0], corners[k][1], 0.0), c1(corners[k + 1][0], corners[k + 1][1], 0.0);
        // The texture s runs from 0 to 4 around the square; t (0 or 1) marks the two ends.
        templateVertex(*batch, normals[k], k, 0.0f, c0);
        templateVertex(*batch, normals[k], k, 1.0f, c0);
        templateVertex(*batch, normals[k], k + 1, 1.0f, c1);
        templateVertex(*batch, normals[k], k + 1, 0.0f, c1);
    }
    batch->end();
    return batch;
}

} // namespace

// The screen target is a single RGBA8 colour texture with a float depth texture, both nearest and
// clamped.
RenderTarget makeScreenTarget(int width, int height)
{
    // Nearest filtering: at texel centres a linear filter gives the same texel in four fetches.
    return RenderTarget(width, height, {{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST, GL_CLAMP_TO_EDGE}},
                        TargetTexture{GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST, GL_CLAMP_TO_EDGE});
}

unsigned char noiseThreshold(int v)
{
    // Built once, on first use. Entries below 127 are 0 and the rest 255; the table is read at v
    // modulo 255.
    static const std::array<unsigned char, 256> threshold = [] {
        std::array<unsigned char, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[i] = i < 127 ? 0 : 255;
        return table;
    }();
    return threshold[v % 255];
}

// Needs the painter's context current. The shader manager must exist before loadPrograms, and the
// render targets take the current viewport's size. Every layer is marked dirty, so the first frame
// draws them all.
OGLShaderPainter::OGLShaderPainter()
{
    shaderManager = std::make_unique<OGLShaderManager>();
    loadPrograms();
    createNoiseTextures();
    resizeRenderTargets();
    createTubeTemplates();
    markAllLayersDirty();
    checkGLErrors(__LINE__);
}

// Members are destroyed after this body runs, so making the context current here lets their GL
// objects be deleted in it.
OGLShaderPainter::~OGLShaderPainter()
{
    // The GL objects go in the painter's context.
    if (makeContextCurrent)
        makeContextCurrent();
}

// Reads the fixed-function matrices and viewport; the starting viewport only stands if the query
// writes nothing.
ScreenMeasure currentScreenMeasure()
{
    std::array<float, 16> modelView{}, projection{};
    GLint viewport[4] = {0, 0, 1, 1};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport);
    return ScreenMeasure(modelView, projection, viewport[2], viewport[3]);
}

// Fixed-function lighting with lights 0 and 1 and colour material; GL_NORMALIZE rescales normals
// that the model view has scaled.
void OGLShaderPainter::setLitFillState()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void OGLShaderPainter::setLitBlendedFillState()
{
    setLitFillState();
    glDisable(GL_TEXTURE_2D);
    // Standard alpha blending, where source alpha weights the new fragment.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void OGLShaderPainter::clearToBackground() const
{
    glClearColor(backgroundColor[0], backgroundColor[1], backgroundColor[2], backgroundColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool OGLShaderPainter::checkGLErrors(int line)
{
    // True when the shared checker reports a non-zero error, tagged with this file's name and the
    // caller's line.
    return ::checkGLErrors("OpenGL\\OGLShaderPainter", line) != 0;
}

void OGLShaderPainter::loadPrograms()
{
    // These locations must be fixed before the relinks below, since a bound location only takes
    // effect at the next link.
    attribK = 1;
    attribLX = 8;
    attribLY = 9;
    checkGLErrors(__LINE__);
    for (const ProgramFiles& files : programFiles) {
        OGLShaderProgram* program = shaderManager->createProgram(files.vertex, files.fragment, true);
        this->*files.member = program;
        // Programs that need no bindings keep their first link.
        if (!files.bindK && !files.bindFrame)
            continue;
        if (files.bindK)
            program->bindAttribLocation(attribK, "K");
        // "LX" and "LY" are bound for every row with either flag, so a bindK row needs no
        // bindFrame.
        program->bindAttribLocation(attribLX, "LX");
        program->bindAttribLocation(attribLY, "LY");
        program->link();
    }
    // The tube and glyph instance programs get their attribute locations outside the table, each
    // followed by its own relink.
    for (int k = 0; k < tubeAttribCount; ++k)
        streamtubeDegenNewProgram->bindAttribLocation(firstTubeAttrib + k, tubeAttribNames[k]);
    streamtubeDegenNewProgram->link();
    for (int k = 0; k < glyphAttribCount; ++k)
        superquadricProgram->bindAttribLocation(firstGlyphAttrib + k, glyphAttribNames[k]);
    superquadricProgram->link();
}

RenderTarget OGLShaderPainter::makeOffscreenTarget(GLint internalFormat, GLenum type) const
{
    // A square offscreenSize target, linearly filtered and repeating, with the shared depth layout
    // offscreenDepth.
    return RenderTarget(offscreenSize, offscreenSize, {internalFormat, GL_RGBA, type, GL_LINEAR, GL_REPEAT},
                        offscreenDepth);
}

void OGLShaderPainter::createNoiseTextures()
{
    // The C generator, not reseeded: the noise continues the program's sequence.
    std::vector<unsigned char> color(4 * colorNoiseSize * colorNoiseSize);
    for (size_t i = 0; i < color.size(); i += 4) {
        // Each colour channel gets its own draw, so texels vary in hue; the grey texture draws
        // once and copies that value to all three channels. Alpha is always opaque.
        for (int c = 0; c < 3; ++c)
            color[i + c] = noiseThreshold(std::rand() % 256);
        color[i + 3] = 255;
    }
    std::vector<unsigned char> grey(4 * greyNoiseSize * greyNoiseSize);
    for (size_t i = 0; i < grey.size(); i += 4) {
        const unsigned char value = noiseThreshold(std::rand() % 256);
        grey[i] = grey[i + 1] = grey[i + 2] = value;
        grey[i + 3] = 255;
    }
    colorNoiseTex = makeTexture(colorNoiseSize, colorNoiseSize, color.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
                                GL_NEAREST, GL_REPEAT);
    greyNoiseTex = makeTexture(greyNoiseSize, greyNoiseSize, grey.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
                               GL_NEAREST, GL_REPEAT);
}

DualDepthPeeler& OGLShaderPainter::depthPeeler()
{
    // Made on first use. Its viewport comes from placeDepthPeeler, applied only when it has a
    // positive size.
    if (!depthPeeler_) {
        // Its set-up switches states off that the frame under way may have on.
        glPushAttrib(GL_ENABLE_BIT);
        depthPeeler_ = std::make_unique<DualDepthPeeler>();
        glPopAttrib();
        const auto& [x, y, width, height] = peelerViewport_;
        if (width > 0 && height > 0)
            depthPeeler_->resize(x, y, width, height);
    }
    return *depthPeeler_;
}

void OGLShaderPainter::placeDepthPeeler(int offsetX, int offsetY, int width, int height)
{
    // The viewport is kept so that a peeler made later starts at it.
    peelerViewport_ = {offsetX, offsetY, width, height};
    if (depthPeeler_)
        depthPeeler_->resize(offsetX, offsetY, width, height);
}

void OGLShaderPainter::resizeRenderTargets()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // An empty viewport (a minimised window) keeps the targets there are.
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return;
    sceneFbo.resize(viewport[2], viewport[3]);
    for (RenderTarget& layer : layerFbo)
        layer.resize(viewport[2], viewport[3]);
    // Every layer is drawn again at the new size.
    markAllLayersDirty();
}

void OGLShaderPainter::createTubeTemplates()
{
    primitives = std::make_unique<PrimitiveBuffers>();
    squareTubeTemplate = makeSquareTemplate();
    // Seven sectors with no caps.
    roundTubeTemplate = makeRoundTemplate(7, 0);
    const TubeDetail& full = movingTubeDetails[movingTubeLevels - 1];
    // The capped template uses the last tube level's detail, so the moving-view templates below
    // skip that level.
    cappedTubeTemplate = makeRoundTemplate(full.sectors, full.capBands);
    // Each instance batch is a point list refilled every frame.
    const auto instances = [] { return std::make_unique<OGLVertexBuffer>(GL_POINTS, GL_STREAM_DRAW); };
    tubeInstances = instances();
    for (std::unique_ptr<OGLVertexBuffer>& batch : glyphInstances)
        batch = instances();
    // level + 1 < movingTubeLevels leaves out the last level, which the capped template already
    // covers.
    for (size_t level = 0; level + 1 < movingTubeLevels; ++level) {
        movingTubeTemplates[level] =
            makeRoundTemplate(movingTubeDetails[level].sectors, movingTubeDetails[level].capBands);
        movingTubeInstances[level] = instances();
    }
    // Every glyph level, the last included, gets its own sphere and instance batches.
    for (size_t level = 0; level < movingGlyphLevels; ++level) {
        movingGlyphSpheres[level] =
            makeUnitSphere(movingGlyphDetails[level].bands, movingGlyphDetails[level].steps, true);
        for (std::unique_ptr<OGLVertexBuffer>& batch : movingGlyphInstances[level])
            batch = instances();
    }
}

bool OGLShaderPainter::loadSolidTexture(const std::string& path)
{
    // Resetting first frees the old texture before the new one is made. The result tells whether
    // the new texture got a non-zero id.
    solidTexture.reset();
    solidTexture = std::make_unique<OGLTexture3D>(path, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT);
    return solidTexture->getId() != 0;
}

void OGLShaderPainter::drawArrowInPlane(const Vector3& centre, const Vector3& axis1, const Vector3& axis2, double angle,
                                        double length)
{
    const double c = static_cast<float>(std::cos(angle));
    const double s = static_cast<float>(std::sin(angle));
    // d is the arrow's direction in the plane of the two axes, and the shaft runs half the length
    // on each side of the centre.
    const Vector3 d = axis1 * c + axis2 * s;
    const Vector3 tip = centre + d * (length / 2);
    const Vector3 tail = centre - d * (length / 2);
    const double h = 0.3535535 * length;
    // Writing e for the in-plane perpendicular of d, the barbs are tip + h·(−d + e) and tip +
    // h·(−d − e). With orthonormal axes they sweep back at 45°, h·√2 long, about half the arrow.
    const Vector3 head1 = tip - axis1 * (h * (c + s)) + axis2 * (h * (c - s));
    const Vector3 head2 = tip - axis1 * (h * (c - s)) - axis2 * (h * (c + s));
    // Three vertex pairs, the shaft and then each barb, emitted inside whatever glBegin the caller
    // opened.
    for (const Vector3& p : {tail, tip, tip, head1, tip, head2})
        glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

void OGLShaderPainter::drawCircleInPlane(const Vector3& centre, const Vector3& axis1, const Vector3& axis2,
                                         double radius)
{
    // One step of π/10, so 20 steps go once round; each point is the previous (u, v) rotated, with
    // no sine or cosine per point.
    const float c = static_cast<float>(std::cos(QuonMath::pi / 10));
    const float s = static_cast<float>(std::sin(QuonMath::pi / 10));
    float u = static_cast<float>(radius), v = 0.0f;
    for (int k = 0; k < 20; ++k) {
        const Vector3 p = centre + axis1 * u + axis2 * v;
        glVertex3d(p.x, p.y, p.z);
        const float next = c * u - s * v;
        v = s * u + c * v;
        u = next;
    }
    // The closing vertex is recomputed from the radius rather than rotated, so rounding in the
    // rotations cannot leave a gap; that makes 21 vertices in all.
    const Vector3 first = centre + axis1 * radius;
    glVertex3d(first.x, first.y, first.z);
}
