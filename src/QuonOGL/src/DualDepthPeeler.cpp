#include "QuonOGL/src/DualDepthPeeler.h"

#include "QuonOGL/src/FullScreenQuad.h"
#include "QuonOGL/src/OGLFrameBuffer.h"
#include "QuonOGL/src/OGLOutput.h"
#include "QuonOGL/src/ScreenTiles.h"

#include <initializer_list>
#include <string>

namespace {

const std::string shaderFolder = "../shaders/DualDepthPeeling/";
// Attachments of the dual peeling frame buffer: depth, front blender and back temporary of
// ping-pong index 0 (0 to 2) and 1 (3 to 5), then the back blender.
constexpr int attachmentsPerIndex = 3;
constexpr int backBlenderAttachment = 6;
constexpr int attachmentCount = 7;
// Cleared depth: max blending of (−z, z) then yields (−nearest, farthest).
constexpr GLfloat emptyDepth = -1.0f;

GLenum attachment(int i)
{
    return GL_COLOR_ATTACHMENT0 + i;
}

TargetTexture rectangleTarget(GLint internalFormat, GLenum format)
{
    return {internalFormat, format, GL_FLOAT, GL_NEAREST, GL_CLAMP, GL_TEXTURE_RECTANGLE};
}

std::vector<TargetTexture> peelingTextures()
{
    // Two-component 32-bit float depth, available on every driver (unlike GL_FLOAT_RG32_NV).
    const TargetTexture perIndex[attachmentsPerIndex] = {
        rectangleTarget(GL_RG32F, GL_RG), rectangleTarget(GL_RGBA, GL_RGBA), rectangleTarget(GL_RGBA, GL_RGBA)};
    std::vector<TargetTexture> textures;
    for (int i = 0; i < 2; ++i)
        textures.insert(textures.end(), perIndex, perIndex + attachmentsPerIndex);
    textures.push_back(rectangleTarget(GL_RGB, GL_RGB));
    return textures;
}

// The opaque layer's depth over the tiles holding translucent geometry, 0 elsewhere. In the
// scene targets' format: the depth test converts a fragment's depth as the opaque quads' written
// depth was converted, so a fragment the shaders keep (not behind the opaque depth) passes
// GL_LEQUAL; and polygon offsets keep the depth unit they had.
TargetTexture opaqueDepthCopy()
{
    return {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST, GL_CLAMP_TO_EDGE};
}

enum PerIndexTexture { depthTexture, frontTexture, backTempTexture };

void drawBuffers(std::initializer_list<int> attachments)
{
    GLenum buffers[attachmentCount];
    int n = 0;
    for (int a : attachments)
        buffers[n++] = attachment(a);
    glDrawBuffers(n, buffers);
}

void clearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

DualDepthPeeler::DualDepthPeeler() : targets_(width_, height_, peelingTextures(), opaqueDepthCopy())
{
    init_.attachVertexShader(shaderFolder + "dual_peeling_init_vertex.glsl");
    init_.attachFragmentShader(shaderFolder + "dual_peeling_init_fragment.glsl");
    peel_.attachVertexShader(shaderFolder + "shade_vertex.glsl");
    peel_.attachVertexShader(shaderFolder + "dual_peeling_peel_vertex.glsl");
    peel_.attachFragmentShader(shaderFolder + "shade_fragment.glsl");
    peel_.attachFragmentShader(shaderFolder + "dual_peeling_peel_fragment.glsl");
    blend_.attachVertexShader(shaderFolder + "dual_peeling_blend_vertex.glsl");
    blend_.attachFragmentShader(shaderFolder + "dual_peeling_blend_fragment.glsl");
    final_.attachVertexShader(shaderFolder + "dual_peeling_final_vertex.glsl");
    final_.attachFragmentShader(shaderFolder + "dual_peeling_final_fragment.glsl");
    for (GLSLProgramObject* program : {&init_, &peel_, &blend_, &final_})
        program->link();
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
    glGenQueries(1, &query_);
    OGL_CHECK_ERRORS();
}

DualDepthPeeler::~DualDepthPeeler()
{
    glDeleteQueries(1, &query_);
}

bool DualDepthPeeler::isUsable() const
{
    return init_.isUsable() && peel_.isUsable() && blend_.isUsable() && final_.isUsable();
}

void DualDepthPeeler::resize(int offsetX, int offsetY, int width, int height)
{
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    targets_.resize(width_, height_);
}

void DualDepthPeeler::drawTranslucent(const GLSLProgramObject& program)
{
    if (!sceneDraw)
        return;
    const GLfloat translucent = 1.0f;
    program.setUniform("transp", &translucent, 1);
    sceneDraw();
}

void DualDepthPeeler::drawOpaque(const GLSLProgramObject& program, const std::vector<ScreenRect>& tiles)
{
    if (!sceneDraw)
        return;
    const GLfloat opaque = 0.0f;
    program.setUniform("transp", &opaque, 1);
    drawScreenRects(tiles, width_, height_);
}

TileCover DualDepthPeeler::translucentCover()
{
    // The opaque layer reaches the front blender in the first peel pass: without one, or without
    // a scene, every tile goes through the passes.
    if (!sceneDraw || maxPasses < 2)
        return TileCover(width_, height_, [](size_t) { return true; });
    std::vector<GLfloat> range(2 * static_cast<size_t>(width_) * height_);
    glReadBuffer(attachment(0));
    glReadPixels(0, 0, width_, height_, GL_RG, GL_FLOAT, range.data());
    return TileCover(width_, height_, [&range](size_t i) { return range[2 * i + 1] > emptyDepth; });
}

void DualDepthPeeler::copyFrontBlender(int from, int to)
{
    glReadBuffer(attachment(attachmentsPerIndex * from + frontTexture));
    drawBuffers({attachmentsPerIndex * to + frontTexture});
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void DualDepthPeeler::render()
{
    passCount_ = 0;
    if (!isUsable())
        return;
    const GLuint restored = OGLFrameBuffer::current();
    const auto texture = [this](int index, int kind) {
        return targets_.colorTexture(attachmentsPerIndex * index + kind).getId();
    };
    const GLfloat offset[2] = {GLfloat(offsetX_), GLfloat(offsetY_)};
    glPushAttrib(GL_VIEWPORT_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);

    glBindFramebuffer(GL_FRAMEBUFFER, targets_.frameBuffer().getId());
    // The front blender the first pass reads; the back temporary of this index is cleared by
    // the pass that draws into it.
    drawBuffers({1});
    clearColor(0, 0, 0, 0);
    drawBuffers({0});
    glClearDepth(0.0);
    glDepthMask(GL_TRUE);
    glClearColor(emptyDepth, emptyDepth, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBlendEquation(GL_MAX);
    OGL_CHECK_ERRORS();

    // The translucent geometry first: where none of it lies in front of the opaque layer the
    // peeled image is the opaque layer's colour, so the opaque quads and the image-space passes
    // cover only the tiles holding some (max blending makes the order free).
    init_.bind();
    init_.bindTexture2D("nonTranspDepth", opaqueDepthTexture, 4);
    drawTranslucent(init_);
    const TileCover cover = translucentCover();
    const std::vector<ScreenRect> peeled = cover.rects(true);
    // The opaque quads also leave the opaque depth in the peeler's depth buffer: the peel passes
    // then reject translucent fragments behind the opaque layer before shading them (about three
    // in four in the tetrahedra view). Outside the tiles it stays 0: no fragment there is kept.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    drawOpaque(init_, peeled);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DEPTH_TEST);
    init_.unbind();
    OGL_CHECK_ERRORS();

    drawBuffers({backBlenderAttachment});
    clearColor(backgroundColor[0], backgroundColor[1], backgroundColor[2], 0);

    int current = 0;
    // Bounded even with the query on: a scene of deep or coplanar layers cannot stall the view.
    for (int pass = 1; pass < maxPasses; ++pass) {
        current = pass % 2;
        const int previous = 1 - current;
        const int base = attachmentsPerIndex * current;
        // From the second pass on, the opaque layer lies behind every layer left (it was peeled
        // in the first): its quads would only pass the front blender on, which a copy does.
        const bool opaqueQuads = pass == 1;
        if (opaqueQuads) {
            drawBuffers({base + 1, base + 2});
        } else {
            copyFrontBlender(previous, current);
            drawBuffers({base + 2});
        }
        clearColor(0, 0, 0, 0);
        drawBuffers({base});
        clearColor(emptyDepth, emptyDepth, 0, 0);
        drawBuffers({base, base + 1, base + 2});
        glBlendEquation(GL_MAX);

        peel_.bind();
        peel_.bindTextureRect("DepthBlenderTex", texture(previous, depthTexture), 0);
        peel_.bindTextureRect("FrontBlenderTex", texture(previous, frontTexture), 1);
        peel_.setUniform("Alpha", &alpha, 1);
        peel_.setUniform("vpOffset", offset, 2);
        peel_.bindTexture2D("nonTranspDepth", opaqueDepthTexture, 4);
        peel_.bindTexture2D("nonTranspColor", opaqueColorTexture, 3);
        glEnable(GL_DEPTH_TEST);
        drawTranslucent(peel_);
        glDisable(GL_DEPTH_TEST);
        if (opaqueQuads)
            drawOpaque(peel_, peeled);
        peel_.unbind();
        OGL_CHECK_ERRORS();

        drawBuffers({backBlenderAttachment});
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (useOcclusionQuery)
            glBeginQuery(GL_SAMPLES_PASSED, query_);
        blend_.bind();
        blend_.bindTextureRect("TempTex", texture(current, backTempTexture), 0);
        blend_.setUniform("vpOffset", offset, 2);
        drawScreenRects(peeled, width_, height_);
        blend_.unbind();
        ++passCount_;
        OGL_CHECK_ERRORS();
        if (useOcclusionQuery) {
            glEndQuery(GL_SAMPLES_PASSED);
            GLuint samples = 0;
            glGetQueryObjectuiv(query_, GL_QUERY_RESULT, &samples);
            if (samples == 0)
                break;
        }
    }

    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, restored);
    glPopAttrib();
    // The final image replaces what the target holds, whatever its depth.
    glDisable(GL_DEPTH_TEST);
    const GLfloat noOffset[2] = {0, 0};
    if (!finalIntoCurrentTarget) {
        glDrawBuffer(restored == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
        glViewport(offsetX_, offsetY_, width_, height_);
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLfloat layers = 0.0f, opaqueOnly = 1.0f;
    final_.bind();
    final_.bindTextureRect("DepthBlenderTex", texture(current, depthTexture), 0);
    final_.bindTextureRect("FrontBlenderTex", texture(current, frontTexture), 1);
    final_.bindTextureRect("BackBlenderTex", targets_.colorTexture(backBlenderAttachment).getId(), 2);
    final_.bindTexture2D("nonTranspColor", opaqueColorTexture, 3);
    final_.setUniform("vpOffset", finalIntoCurrentTarget ? noOffset : offset, 2);
    final_.setUniform("opaqueOnly", &layers, 1);
    drawScreenRects(peeled, viewport[2], viewport[3]);
    final_.setUniform("opaqueOnly", &opaqueOnly, 1);
    drawScreenRects(cover.rects(false), viewport[2], viewport[3]);
    final_.unbind();
    OGL_CHECK_ERRORS();
}
