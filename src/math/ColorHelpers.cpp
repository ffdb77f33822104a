/*
 * Converts HSV colours to RGB, and maps a signed value to a red or green intensity ramp scaled by
 * m.
 */
#include "math/ColorHelpers.h"

#include <algorithm>
#include <cmath>

namespace QuonMath {

void hsvToRgb(float h, float s, float v, float& r, float& g, float& b)
{
    constexpr float degreesPerSector = 60.0f;
    constexpr float sectors = 6.0f;
    // The hue is reduced to one of six 60° sectors. For example, h = 390 gives 6.5, and fmod
    // leaves 0.5; h = −30 gives −0.5, which becomes 5.5.
    float sector = std::fmod(h / degreesPerSector, sectors);
    if (sector < 0.0f)
        sector += sectors;
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    // Zero saturation is grey at level v, whatever the hue, so even a non-finite hue returns grey
    // here.
    if (s == 0.0f) {
        r = g = b = v;
        return;
    }
    // A non-finite hue, or a tiny negative one that rounds up to 6, has no sector: black.
    if (!(sector >= 0.0f && sector < sectors)) {
        r = g = b = 0.0f;
        return;
    }
    const int i = static_cast<int>(std::floor(sector));
    const float f = sector - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - f * s);
    const float t = v * (1.0f - (1.0f - f) * s);
    // One row per sector. For example, sector 0 has red at v, green rising through t and blue at
    // the floor p.
    const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    r = table[i][0];
    g = table[i][1];
    b = table[i][2];
}

Vector3 signedValueColor(float x, float m)
{
    if (x < 0.0f)
        return std::fabs(x) > m ? Vector3(1, 0, 0) : Vector3(std::fabs(x) / m, 0, 0);
    if (x > m)
        return {0, 1, 0};
    return {0, x / m, 0};
}

} // namespace QuonMath
