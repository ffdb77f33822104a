#include "ShapeObjects/GPElement.h"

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
