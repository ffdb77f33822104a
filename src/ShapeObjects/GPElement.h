#pragma once
// The leading record of every mesh, curve and design element: a traversal mark, a priority key,
// a colour, a frame and the element's position in the tracked list that owns it.

#include <cstdint>

class GPElement {
public:
    GPElement() = default;

    int32_t mark = 0;
    int32_t slots[4] = {0, 0, 0, 0};
    // Written by whoever inserts the element into a priority queue (fast marching keeps the
    // tentative distance here); unset otherwise.
    double key;
    double value;
    uint8_t flag = 0;
    int32_t spareInt = 3;
    double color[4] = {1.0, 1.0, 1.0, 1.0};
    double frame[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // Position in the owning GPVector while that list tracks indices.
    int32_t index = 0;
    // Set by the tracers on elements they have consumed.
    uint8_t done = 0;
};

// Skip-list comparator on GPElement::key: −1, 0 or 1.
int compareElementKeys(const void* a, const void* b);
