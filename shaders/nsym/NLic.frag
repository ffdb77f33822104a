#version 120
// Line integral convolution of the noise along the encoded field (NSymInit.frag): the box kernel
// follows the streamline through the field image both ways from the fragment, a texel per step.
// At each step it continues along whichever of the 2N equivalent directions (the N directions and
// their opposites) turns least, so line and cross fields do not fold back on themselves.
uniform sampler2D noise;
uniform sampler2D field;

const float imageSize = 512.0;
const int halfLength = 10;
// One noise texel per image texel (the noise texture is a quarter of the image wide).
const float noiseScale = 4.0;

vec4 fieldAt(vec2 st)
{
    // The texel itself: filtering would mix unrelated choices among the N directions.
    return texture2D(field, (floor(st * imageSize) + 0.5) / imageSize);
}

// The direction among the 2n turns of e by multiples of π/n closest to travel.
vec2 closestBranch(vec2 e, float n, vec2 travel)
{
    float step = 3.14159265359 / n;
    float angle = atan(e.x * travel.y - e.y * travel.x, dot(e, travel));
    float turn = step * floor(angle / step + 0.5);
    return vec2(cos(turn) * e.x - sin(turn) * e.y, sin(turn) * e.x + cos(turn) * e.y);
}

void main()
{
    vec2 st = gl_TexCoord[0].st;
    vec4 f = fieldAt(st);
    vec2 d = 2.0 * f.xy - 1.0;
    vec3 sum = texture2D(noise, st * noiseScale).rgb;
    float count = 1.0;
    float n = floor(f.a * 16.0 + 0.5);
    if (dot(d, d) > 0.01 && n >= 1.0 && n < 16.0) {
        d = normalize(d);
        for (int side = 0; side < 2; ++side) {
            vec2 travel = side == 0 ? d : -d;
            vec2 p = st;
            for (int i = 0; i < halfLength; ++i) {
                p += travel / imageSize;
                vec2 e = 2.0 * fieldAt(p).xy - 1.0;
                if (dot(e, e) < 0.01)
                    break;
                travel = closestBranch(normalize(e), n, travel);
                sum += texture2D(noise, p * noiseScale).rgb;
                count += 1.0;
            }
        }
    }
    gl_FragColor = vec4(sum / count, 1.0);
}
