/*
 * Collects vertices in the manner of immediate mode and turns them into one buffer object for
 * drawing. begin declares the position, normal, colour and texture-coordinate slots, the setters
 * change a slot's current value, and each vertex call copies the current value of every declared
 * slot into that slot's client array. end, or endShared after merging equal vertices into an index
 * list, lays the arrays end to end in the buffer and frees them. draw binds them as fixed-function
 * and generic arrays, and drawInstanced draws this buffer once per vertex of another buffer, whose
 * generic slots give the per-instance values.
 */
#include "QuonOGL/src/OGLVertexBuffer.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

constexpr int positionSlot = 0;
constexpr int normalSlot = 1;
constexpr int colorSlot = 2;
constexpr int texCoordSlot = 3;
constexpr int initialVertexCapacity = 10;
// Template vertices an instanced draw issues between flushes.
constexpr int instancedVerticesPerFlush = 1 << 15;

// Turns a byte offset into the pointer form that the gl*Pointer calls read as an offset into the
// bound buffer.
const void* byteOffset(int offset)
{
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
}

} // namespace

// Makes the array buffer at once in the current context; the index buffer is made only by the
// first endShared.
OGLVertexBuffer::OGLVertexBuffer(GLenum primitiveMode, GLenum usage) : primitiveMode_(primitiveMode), usage_(usage)
{
    glGenBuffers(1, &buffer_);
}

OGLVertexBuffer::~OGLVertexBuffer()
{
    glDeleteBuffers(1, &buffer_);
    glDeleteBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void OGLVertexBuffer::begin()
{
    state_ = State::Building;
    vertexCount_ = 0;
    indexCount_ = 0;
    capacity_ = initialVertexCapacity;
    for (Slot& slot : slots_) {
        slot.components = -1;
        slot.client.clear();
    }
    declare(positionSlot, 3);
    declare(normalSlot, 3);
    declare(colorSlot, 4);
    declare(texCoordSlot, 3);
}

// Sizes the client array to the current capacity, zero-filled; declaring a slot after vertices
// were added replaces their values for it with zeros.
void OGLVertexBuffer::declare(int slot, int components)
{
    slots_[slot].components = components;
    slots_[slot].client.assign(static_cast<size_t>(components) * capacity_, 0.0f);
}

void OGLVertexBuffer::addAttrib(int i, int components)
{
    // Accepted only while building, for a valid generic index and 1 to 4 components; any other
    // call is ignored.
    if (state_ != State::Building || !validGenericIndex(i) || components < 1 || components > 4)
        return;
    declare(firstGenericSlot + i, components);
}

void OGLVertexBuffer::setCurrent(int slot, double x, double y, double z, double w)
{
    // Current values persist, so each later vertex repeats them until they change, as glColor
    // does.
    slots_[slot].current = {x, y, z, w};
}

void OGLVertexBuffer::normal(float x, float y, float z)
{
    setCurrent(normalSlot, x, y, z, 0.0);
}

void OGLVertexBuffer::normal3v(const QuonMath::Vector3& n)
{
    normal(static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z));
}

void OGLVertexBuffer::color(float r, float g, float b, float a)
{
    setCurrent(colorSlot, r, g, b, a);
}

void OGLVertexBuffer::texCoord(float s, float t, float r)
{
    setCurrent(texCoordSlot, s, t, r, 0.0);
}

void OGLVertexBuffer::setAttrib(int i, float x, float y, float z, float w)
{
    if (validGenericIndex(i))
        setCurrent(firstGenericSlot + i, x, y, z, w);
}

void OGLVertexBuffer::vertex(float x, float y, float z)
{
    if (state_ != State::Building)
        return;
    // v is the index of the new vertex: with capacity 10, the tenth vertex (v 9) raises the count
    // to 10 and doubles every declared array to 20 entries before it is written.
    const int v = vertexCount_++;
    // Doubling when the count reaches the capacity keeps one free entry at all times.
    if (vertexCount_ >= capacity_) {
        capacity_ *= 2;
        for (Slot& slot : slots_) {
            if (slot.used())
                slot.client.resize(static_cast<size_t>(slot.components) * capacity_, 0.0f);
        }
    }
    // The position also goes through the current values, so the loop below copies it along with
    // the rest, narrowing each value to float.
    setCurrent(positionSlot, x, y, z, 0.0);
    for (Slot& slot : slots_) {
        if (!slot.used())
            continue;
        float* entry = slot.client.data() + static_cast<size_t>(slot.components) * v;
        for (int k = 0; k < slot.components; ++k)
            entry[k] = static_cast<float>(slot.current[k]);
    }
}

void OGLVertexBuffer::vertex3v(const QuonMath::Vector3& p)
{
    vertex(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

void OGLVertexBuffer::end()
{
    if (state_ == State::Building)
        upload();
}

void OGLVertexBuffer::endShared()
{
    if (state_ != State::Building)
        return;
    // Merging runs before upload because it compacts the client arrays and lowers vertexCount_ to
    // the number of distinct vertices.
    const std::vector<GLuint> indices = mergeEqualVertices();
    indexCount_ = static_cast<int>(indices.size());
    if (indexBuffer_ == 0)
        glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 usage_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    upload();
}

std::vector<GLuint> OGLVertexBuffer::mergeEqualVertices()
{
    // Compared by value, so +0 and −0 merge: they place and light a vertex alike.
    std::map<std::vector<float>, GLuint> kept;
    // A vertex's key is the values of every declared slot in slot order, and emplace returns the
    // index of its first occurrence, so vertices A, B, A give indices 0, 1, 0 and keep two.
    std::vector<GLuint> indices(static_cast<size_t>(vertexCount_));
    std::vector<float> values;
    GLuint keptCount = 0;
    for (int v = 0; v < vertexCount_; ++v) {
        values.clear();
        for (const Slot& slot : slots_) {
            if (slot.used()) {
                const float* entry = slot.client.data() + static_cast<size_t>(slot.components) * v;
                values.insert(values.end(), entry, entry + slot.components);
            }
        }
        const auto [at, added] = kept.emplace(values, keptCount);
        indices[static_cast<size_t>(v)] = at->second;
        if (!added)
            continue;
        // Kept vertices move down in place: keptCount never exceeds v.
        for (Slot& slot : slots_) {
            if (slot.used())
                std::copy_n(slot.client.begin() + static_cast<std::ptrdiff_t>(slot.components) * v, slot.components,
                            slot.client.begin() + static_cast<std::ptrdiff_t>(slot.components) * keptCount);
        }
        ++keptCount;
    }
    vertexCount_ = static_cast<int>(keptCount);
    return indices;
}

void OGLVertexBuffer::upload()
{
    int total = 0;
    // Slots are laid end to end, not interleaved: with 100 vertices, positions take bytes 0 to
    // 1199, normals start at 1200, colours (4 floats) at 2400 and texture coordinates at 4000.
    for (Slot& slot : slots_) {
        slot.offset = -1;
        slot.size = 0;
        if (!slot.used())
            continue;
        slot.offset = total;
        slot.size = slot.components * vertexCount_ * static_cast<int>(sizeof(float));
        total += slot.size;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, total, nullptr, usage_);
    for (Slot& slot : slots_) {
        if (slot.used() && slot.size > 0)
            glBufferSubData(GL_ARRAY_BUFFER, slot.offset, slot.size, slot.client.data());
        // The client arrays are freed here, so a new batch has to start with begin.
        slot.client.clear();
        slot.client.shrink_to_fit();
    }
    state_ = State::Uploaded;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void OGLVertexBuffer::draw() const
{
    if (state_ != State::Uploaded)
        return;
    enableArrays();
    drawVertices(1);
    disableArrays();
}

void OGLVertexBuffer::drawVertices(GLsizei instances) const
{
    // Without an index list, a single copy uses glDrawArrays; an indexed batch always goes through
    // glDrawElementsInstanced, even for one instance.
    if (indexCount_ == 0) {
        if (instances == 1)
            glDrawArrays(primitiveMode_, 0, vertexCount_);
        else
            glDrawArraysInstanced(primitiveMode_, 0, vertexCount_, instances);
        return;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glDrawElementsInstanced(primitiveMode_, indexCount_, GL_UNSIGNED_INT, nullptr, instances);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void OGLVertexBuffer::drawInstanced(const OGLVertexBuffer& instances) const
{
    if (state_ != State::Uploaded || instances.state_ != State::Uploaded || instances.vertexCount_ == 0)
        return;
    enableArrays();
    // perCopy is the count of vertices or indices one copy draws. For 36 it gives runs of 910
    // copies, so 2000 instances draw as 910, 910 and 180, with a flush after each of the first
    // two. The max guards keep an empty template from dividing by zero and hold a template above
    // 32768 at one copy per run.
    const int perCopy = std::max(1, indexCount_ > 0 ? indexCount_ : vertexCount_);
    const int run = std::max(1, instancedVerticesPerFlush / perCopy);
    // Bound after enableArrays has pointed the template's arrays at this buffer, so the instance
    // pointers set next refer to the instance buffer instead.
    glBindBuffer(GL_ARRAY_BUFFER, instances.buffer_);
    for (int first = 0; first < instances.vertexCount_; first += run) {
        instances.pointInstanceArrays(first);
        drawVertices(std::min(run, instances.vertexCount_ - first));
        // The software renderer keeps every triangle of a draw binned until a flush: flushed in
        // runs, it reuses that memory instead of faulting in fresh pages for thousands of copies.
        if (first + run < instances.vertexCount_)
            glFlush();
    }
    // Divisors are reset to 0 and the instance arrays disabled so later draws read these
    // attributes per vertex again.
    for (int s = firstGenericSlot + 1; s < slotCount; ++s) {
        if (instances.slots_[s].used()) {
            glVertexAttribDivisor(s - firstGenericSlot, 0);
            glDisableVertexAttribArray(s - firstGenericSlot);
        }
    }
    disableArrays();
}

void OGLVertexBuffer::pointInstanceArrays(int first) const
{
    for (int s = firstGenericSlot + 1; s < slotCount; ++s) {
        const Slot& slot = slots_[s];
        if (!slot.used())
            continue;
        glEnableVertexAttribArray(s - firstGenericSlot);
        // Each run starts at instance first: with 4 components and first 910, the pointer moves
        // 910·4·4 = 14560 bytes past the slot's offset, and divisor 1 advances it once per
        // instance.
        glVertexAttribPointer(s - firstGenericSlot, slot.components, GL_FLOAT, GL_FALSE, 0,
                              byteOffset(slot.offset + first * slot.components * static_cast<int>(sizeof(float))));
        glVertexAttribDivisor(s - firstGenericSlot, 1);
    }
}

void OGLVertexBuffer::enableArrays() const
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    const Slot& position = slots_[positionSlot];
    const Slot& normals = slots_[normalSlot];
    const Slot& colors = slots_[colorSlot];
    const Slot& texCoords = slots_[texCoordSlot];
    // An array the batch never filled stays off, so the current normal, colour or texture
    // coordinate applies (a template without colours takes the colour set before drawing).
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(position.components, GL_FLOAT, 0, byteOffset(position.offset));
    if (normals.used()) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, byteOffset(normals.offset));
    }
    if (colors.used()) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(colors.components, GL_FLOAT, 0, byteOffset(colors.offset));
    }
    if (texCoords.used()) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(texCoords.components, GL_FLOAT, 0, byteOffset(texCoords.offset));
    }
    // Location 0 is the fixed-function position, so generic attribute 0 is never bound.
    for (int s = firstGenericSlot + 1; s < slotCount; ++s) {
        if (!slots_[s].used())
            continue;
        glEnableVertexAttribArray(s - firstGenericSlot);
        glVertexAttribPointer(s - firstGenericSlot, slots_[s].components, GL_FLOAT, GL_FALSE, 0,
                              byteOffset(slots_[s].offset));
    }
}

void OGLVertexBuffer::disableArrays() const
{
    // All four client arrays are disabled whether or not they were enabled, which only clears
    // state.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    for (int s = firstGenericSlot + 1; s < slotCount; ++s) {
        if (slots_[s].used())
            glDisableVertexAttribArray(s - firstGenericSlot);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
