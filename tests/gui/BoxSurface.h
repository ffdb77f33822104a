#pragma once
// A box at the origin as OFF text, its faces as quads: a closed surface File > Open tetrahedralises
// in a moment.

#include <string>

inline std::string boxOff(double width, double height, double depth)
{
    std::string off = "OFF\n8 6 0\n";
    for (int i = 0; i < 8; ++i)
        off += std::to_string(width * (i & 1)) + " " + std::to_string(height * ((i >> 1) & 1)) + " " +
               std::to_string(depth * (i >> 2)) + "\n";
    return off + "4 0 2 3 1\n4 4 5 7 6\n4 0 1 5 4\n4 2 6 7 3\n4 0 4 6 2\n4 1 3 7 5\n";
}
