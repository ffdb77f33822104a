/*
 * Lazily owns a frame buffer and its textures. The constructors only store the sizes and layouts.
 * allocate makes the objects, and it is reached through bind, frameBuffer, colorTexture and
 * depthTexture. It makes the colour textures first. Then it either puts the first colour over the
 * shared render buffer, or makes the optional depth texture and attaches everything. resize and
 * release drop the objects, and the next use rebuilds them at the stored size.
 */
#include "QuonOGL/src/RenderTarget.h"

#include "QuonOGL/src/OGLRenderBuffer.h"

#include <stdexcept>

namespace {

// Null data: storage only, with one filter for min and mag and one wrap for s and t.
std::unique_ptr<OGLTexture> makeTexture(int width, int height, const TargetTexture& layout)
{
    return std::make_unique<OGLTexture>(width, height, nullptr, layout.internalFormat, layout.format, layout.type,
                                        layout.filter, layout.filter, layout.target, layout.wrap, layout.wrap);
}

// Making textures rebinds the active unit's texture of their target: a target made in the middle
// of a pass leaves the pass's bindings as they were.
class KeptTextureBindings {
public:
    // Only the 2D and rectangle bindings are saved, because those are the two targets a layout's
    // textures are expected to use.
    KeptTextureBindings()
    {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2D_);
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &rectangle_);
    }
    ~KeptTextureBindings()
    {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2D_));
        glBindTexture(GL_TEXTURE_RECTANGLE, static_cast<GLuint>(rectangle_));
    }
    KeptTextureBindings(const KeptTextureBindings&) = delete;
    KeptTextureBindings& operator=(const KeptTextureBindings&) = delete;

private:
    GLint texture2D_ = 0;
    GLint rectangle_ = 0;
};

} // namespace

RenderTarget::RenderTarget(int width, int height, std::vector<TargetTexture> colors,
                           std::optional<TargetTexture> depth)
    : width_(width), height_(height), colorLayouts_(std::move(colors)), depthLayout_(depth)
{
}

RenderTarget::RenderTarget(int width, int height, TargetTexture color, const OGLRenderBuffer& sharedDepth)
    : width_(width), height_(height), colorLayouts_{color}, sharedDepth_(&sharedDepth)
{
}

RenderTarget::~RenderTarget() = default;

// A new size only drops the objects. Nothing is made until the next use.
void RenderTarget::resize(int width, int height)
{
    if (width == width_ && height == height_)
        return;
    release();
    width_ = width;
    height_ = height;
}

void RenderTarget::release()
{
    // The frame buffer goes before the textures it refers to.
    frameBuffer_.reset();
    depth_.reset();
    colors_.clear();
}

void RenderTarget::allocate()
{
    // Repeated uses after the first return here, so the objects are made once per size.
    if (frameBuffer_)
        return;
    const KeptTextureBindings kept;
    for (const TargetTexture& layout : colorLayouts_)
        colors_.push_back(makeTexture(width_, height_, layout));
    if (sharedDepth_) {
        // Only the first colour is attached. The shared-depth constructor gives exactly one
        // layout, and it makes no depth texture.
        frameBuffer_ = std::make_unique<OGLFrameBuffer>(*colors_.front(), *sharedDepth_);
        return;
    }
    if (depthLayout_)
        depth_ = makeTexture(width_, height_, *depthLayout_);
    std::vector<const OGLTexture*> colors;
    for (const auto& color : colors_)
        colors.push_back(color.get());
    // A null depth texture leaves the frame buffer without a depth attachment.
    frameBuffer_ = std::make_unique<OGLFrameBuffer>(colors, depth_.get());
}

void RenderTarget::bind()
{
    frameBuffer().bind();
}

void RenderTarget::unbind()
{
    frameBuffer_->unbind();
}

OGLFrameBuffer& RenderTarget::frameBuffer()
{
    allocate();
    return *frameBuffer_;
}

const OGLTexture& RenderTarget::colorTexture(int index)
{
    allocate();
    // at() throws std::out_of_range for an index outside the layouts.
    return *colors_.at(static_cast<size_t>(index));
}

const OGLTexture& RenderTarget::depthTexture()
{
    // The throw happens before allocate, so asking a target without a depth layout makes no GL
    // objects. This includes shared-depth targets.
    if (!depthLayout_)
        throw std::logic_error("RenderTarget: no depth texture");
    allocate();
    return *depth_;
}
