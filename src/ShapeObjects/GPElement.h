#pragma once
// The leading record of every mesh, curve and design element: a traversal mark, the element's
// position in the tracked list that owns it, a priority key and two flags, in 32 bytes. The
// design's other leading fields (spare slots, spare value and integer, colour, frame) are set by
// few owners and by none of the meshes' passes: they live in a block made at their first write
// and read their defaults until then, so the millions of mesh elements do not carry them.

#include <cstdint>
#include <memory>

class GPElement {
public:
    GPElement() = default;
    // Copies the spare fields too.
    GPElement(const GPElement& other);
    GPElement& operator=(const GPElement& other);
    GPElement(GPElement&&) = default;
    GPElement& operator=(GPElement&&) = default;
    ~GPElement() = default;

    int32_t mark = 0;
    // Position in the owning GPVector while that list tracks indices.
    int32_t index = 0;
    // Written by whoever inserts the element into a priority queue (fast marching keeps the
    // tentative distance here); unset otherwise.
    double key;

    // Four spare integers, 0 until set.
    const int32_t* slots() const { return spare ? spare->slots : defaults.slots; }
    void setSlot(int k, int32_t v) { spareToWrite().slots[k] = v; }
    // A spare double, 0 until set.
    double value() const { return spare ? spare->value : defaults.value; }
    void setValue(double v) { spareToWrite().value = v; }
    // 3 unless an owner changes it.
    int32_t spareInt() const { return spare ? spare->spareInt : defaults.spareInt; }
    void setSpareInt(int32_t v) { spareToWrite().spareInt = v; }
    // RGBA in [0, 1]; white (black for surface edges) until set.
    const double* color() const { return spare ? spare->color : startColor(); }
    void setColor(double r, double g, double b, double a);
    void setColor(const double rgba[4]) { setColor(rgba[0], rgba[1], rgba[2], rgba[3]); }
    // A 3×3 frame, row-major, zero until set.
    const double (*frame() const)[3] { return spare ? spare->frame : defaults.frame; }
    void setFrame(const double f[3][3]);

protected:
    // For records whose colour starts black (surface edges).
    void startBlack() { blackUntilSet = 1; }

private:
    struct Spare {
        int32_t slots[4] = {0, 0, 0, 0};
        double value = 0.0;
        int32_t spareInt = 3;
        double color[4] = {1.0, 1.0, 1.0, 1.0};
        double frame[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    };
    static const Spare defaults;
    static const double black[4];
    const double* startColor() const { return blackUntilSet ? black : defaults.color; }
    Spare& spareToWrite();

    // Before the flags, so the bytes after them are the tail a derived record's own flags fill.
    std::unique_ptr<Spare> spare;

public:
    uint8_t flag = 0;
    // Set by the tracers on elements they have consumed.
    uint8_t done = 0;

private:
    uint8_t blackUntilSet = 0;
};

// Skip-list comparator on GPElement::key: −1, 0 or 1.
int compareElementKeys(const void* a, const void* b);
