#version 120
// Turns the encoded direction field to the next of its N directions; off the surface (no
// normal) the field stays zero.
uniform sampler2D field;
uniform sampler2D normals;
uniform int N;

void main()
{
    vec2 d = 2.0 * texture2D(field, gl_TexCoord[0].st).xy - 1.0;
    vec3 n = texture2D(normals, gl_TexCoord[0].st).xyz;
    float a = 6.28318530718 / float(N);
    vec2 r = vec2(cos(a) * d.x - sin(a) * d.y, sin(a) * d.x + cos(a) * d.y);
    if (dot(n, n) == 0.0)
        r = vec2(0.0);
    gl_FragColor = vec4(0.5 * r + 0.5, 0.0, 1.0);
}
