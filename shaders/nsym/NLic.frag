#version 120
// Line integral convolution of the noise along the encoded field (NSymInit.frag): the box kernel
// follows the streamline through the field image both ways from the fragment, a texel per step.
// At each step it continues along whichever equivalent direction of the field turns least, so line
// and cross fields neither fold back nor jump to another of their directions.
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

// The direction closest to travel among the field's equivalent directions at e: its turns by
// 2π/n and, for odd n, their opposites too (the kernel runs both ways), that is turns by
// multiples of 2π/n for even n and π/n for odd n. For n ≤ 2 that is e or −e.
vec2 closestBranch(vec2 e, float n, vec2 travel)
{
    if (n <= 2.0)
        return dot(e, travel) < 0.0 ? -e : e;
    float step = (mod(n, 2.0) == 0.0 ? 6.28318530718 : 3.14159265359) / n;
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
        // Both ways at once: forward along d, backward along −d.
        vec2 forward = d, backward = -d;
        vec2 p = st, q = st;
        // The direction is looked up every second texel: the field image is smooth at that scale.
        for (int i = 0; i < halfLength; i += 2) {
            vec2 e = 2.0 * fieldAt(p).xy - 1.0;
            vec2 g = 2.0 * fieldAt(q).xy - 1.0;
            if (dot(e, e) > 0.01)
                forward = closestBranch(normalize(e), n, forward);
            if (dot(g, g) > 0.01)
                backward = closestBranch(normalize(g), n, backward);
            p += forward / imageSize;
            q += backward / imageSize;
            sum += texture2D(noise, p * noiseScale).rgb + texture2D(noise, q * noiseScale).rgb;
            p += forward / imageSize;
            q += backward / imageSize;
            sum += texture2D(noise, p * noiseScale).rgb + texture2D(noise, q * noiseScale).rgb;
        }
        count += 2.0 * float(halfLength);
    }
    gl_FragColor = vec4(sum / count, 1.0);
}
