#pragma once
// One GL buffer object filled in the manner of immediate mode: set current values, emit vertices
// (each takes a copy of every current value), then end uploads all used attribute slots, one
// block after another, and frees the client copies. The buffer object belongs to the context
// that was current at construction; draw and destroy the batch with that context current.

#include "math/Vector3.h"

#include <GL/glew.h>

#include <array>
#include <vector>

class OGLVertexBuffer {
public:
    // Slots: 0 position, 1 normal, 2 colour, 3 texture coordinate, 4 + i generic attribute i.
    static constexpr int slotCount = 30;
    static constexpr int firstGenericSlot = 4;

    OGLVertexBuffer(GLenum primitiveMode, GLenum usage);
    ~OGLVertexBuffer();
    OGLVertexBuffer(const OGLVertexBuffer&) = delete;
    OGLVertexBuffer& operator=(const OGLVertexBuffer&) = delete;

    // Starts a batch with position, normal, colour and texture slots of 3, 3, 4 and 3 floats.
    void begin();
    // While building and before the first vertex: declares generic attribute i.
    void addAttrib(int i, int components);

    // Current values, valid in any state.
    void normal(float x, float y, float z);
    void normal3v(const QuonMath::Vector3& n);
    void color(float r, float g, float b, float a);
    void texCoord(float s, float t, float r);
    void setAttrib(int i, float x, float y, float z, float w);

    // While building: appends a vertex with every current value.
    void vertex(float x, float y, float z);
    void vertex3v(const QuonMath::Vector3& p);

    // Uploads the used slots with the usage hint and frees the client arrays.
    void end();
    // As end, but uploads each distinct vertex once and draws the emitted ones, in their order,
    // through an index buffer: the same primitives with fewer vertices to shade. Vertices whose
    // values all compare equal are merged. For static batches drawn many times.
    void endShared();
    // Draws the uploaded batch with one call; does nothing before end.
    void draw() const;
    // Draws the batch once per vertex of instances, in their order: instances' generic attributes
    // advance per copy, not per vertex. Many copies go in a few calls with a flush between them.
    // Nothing before both are uploaded.
    void drawInstanced(const OGLVertexBuffer& instances) const;

    GLuint bufferObject() const { return buffer_; }
    // Vertices uploaded: after endShared, the distinct ones.
    int vertexCount() const { return vertexCount_; }
    // Vertices drawn through the index buffer after endShared, else 0.
    int indexCount() const { return indexCount_; }
    int capacity() const { return capacity_; }
    // Start of a slot's data in the buffer object, −1 for an unused slot (set by end).
    int slotOffset(int slot) const { return slots_[slot].offset; }

private:
    enum class State { Created, Building, Uploaded };

    struct Slot {
        int components = -1;
        std::vector<float> client;
        std::array<double, 4> current = {0.0, 0.0, 0.0, 0.0};
        int offset = -1;
        int size = 0;
        bool used() const { return components > 0; }
    };

    // Binds the buffer and points every used slot at its block; disableArrays undoes both.
    void enableArrays() const;
    void disableArrays() const;
    // Points the generic attributes at this batch's values from vertex first on, one per copy.
    void pointInstanceArrays(int first) const;
    void declare(int slot, int components);
    // Keeps the first of each set of equal vertices in the client arrays and returns, per emitted
    // vertex, its index among those kept.
    std::vector<GLuint> mergeEqualVertices();
    void upload();
    // Draws every vertex, or every index after endShared, instances times.
    void drawVertices(GLsizei instances) const;
    void setCurrent(int slot, double x, double y, double z, double w);
    static bool validGenericIndex(int i) { return i >= 0 && i < slotCount - firstGenericSlot; }

    GLuint buffer_ = 0;
    GLuint indexBuffer_ = 0;
    int vertexCount_ = 0;
    int indexCount_ = 0;
    int capacity_ = 0;
    State state_ = State::Created;
    GLenum primitiveMode_;
    GLenum usage_;
    std::array<Slot, slotCount> slots_;
};
