/*
 * Backs GPElement's spare fields. Reads fall back to the shared defaults until the first write
 * makes a private block, and a copy duplicates that block so that two elements never share one.
 * The file also orders elements by key.
 */
#include "ShapeObjects/GPElement.h"

#include <algorithm>

const GPElement::Spare GPElement::defaults;
const double GPElement::black[4] = {0.0, 0.0, 0.0, 1.0};

GPElement::GPElement(const GPElement& other)
    : mark(other.mark), index(other.index), key(other.key),
      spare(other.spare ? std::make_unique<Spare>(*other.spare) : nullptr), flag(other.flag), done(other.done),
      blackUntilSet(other.blackUntilSet)
{
}

GPElement& GPElement::operator=(const GPElement& other)
{
    if (this == &other)
        return *this;
    mark = other.mark;
    index = other.index;
    key = other.key;
    flag = other.flag;
    done = other.done;
    // A new block per copy, so writing one element's spare fields leaves the other's alone.
    spare = other.spare ? std::make_unique<Spare>(*other.spare) : nullptr;
    blackUntilSet = other.blackUntilSet;
    return *this;
}

GPElement::Spare& GPElement::spareToWrite()
{
    if (!spare) {
        auto made = std::make_unique<Spare>();
        // Seeding with the start colour keeps a black edge black when only its value or a slot is
        // written.
        std::copy(startColor(), startColor() + 4, made->color);
        spare = std::move(made);
    }
    return *spare;
}

void GPElement::setColor(double r, double g, double b, double a)
{
    double* c = spareToWrite().color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void GPElement::setFrame(const double f[3][3])
{
    std::copy(&f[0][0], &f[0][0] + 9, &spareToWrite().frame[0][0]);
}

int compareElementKeys(const void* a, const void* b)
{
    const double ka = static_cast<const GPElement*>(a)->key;
    const double kb = static_cast<const GPElement*>(b)->key;
    if (ka < kb)
        return -1;
    if (kb < ka)
        return 1;
    return 0;
}
