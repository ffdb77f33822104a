#pragma once
// The reproducible random rotations of the mode-surface searches: a small generator that each call
// owns (so it is private to the calling thread and reseeded per call), with the C library's range,
// and the uniform unit quaternion drawn from three of its values.

#include "math/Constants.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstdint>

class SeededGenerator {
public:
    static constexpr int maximum = 32767;
    static constexpr uint32_t searchSeed = 502384902u;

    explicit SeededGenerator(uint32_t seed = searchSeed) : state(seed) {}

    // The next value in [0, maximum].
    int next()
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state / 65536u) % 32768u);
    }

private:
    uint32_t state;
};

// A unit quaternion uniform over the rotations, from three successive values r1, r2, r3:
// (w, x, y, z) = (√(1−u1) sin u2, √(1−u1) cos u2, √u1 sin u3, √u1 cos u3),
// u1 = r1/max, u2 = 2π r2/max, u3 = 2π r3/max.
inline Eigen::Quaterniond random_unit_quaternion(SeededGenerator& generator)
{
    const double u1 = generator.next() / double(SeededGenerator::maximum);
    const double u2 = QuonMath::twoPi * generator.next() / SeededGenerator::maximum;
    const double u3 = QuonMath::twoPi * generator.next() / SeededGenerator::maximum;
    const double a = std::sqrt(1.0 - u1), b = std::sqrt(u1);
    return Eigen::Quaterniond(a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3));
}
