#version 120
// Encoding of a field image: red and green 0.5 + 0.5·d for one of the N unit directions d (0.5,
// 0.5 where the field vanishes), blue 1 on the surface, alpha N/16. The clear colour (0.5, 0.5,
// 0.5, 1) is "no surface".
uniform int N;
varying vec2 encoded;

void main()
{
    vec2 d = vec2(0.0);
    // Near a singularity the interpolated powers cancel: no direction there.
    if (length(encoded) > 0.05) {
        float phi = atan(encoded.y, encoded.x) / float(N);
        d = vec2(cos(phi), sin(phi));
    }
    gl_FragColor = vec4(0.5 * d + 0.5, 1.0, float(N) / 16.0);
}
