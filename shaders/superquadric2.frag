#version 120
// The glyph in "color", with coloured bands round the axes of a single eigenvalue.
uniform vec4 color;
uniform int singleton1;
uniform int singleton2;
uniform vec3 bandCol1;
uniform vec3 bandCol2;
varying vec3 normal;
varying vec3 eyePosition;
varying vec3 shapePosition;

void main()
{
    vec3 c = color.rgb;
    if (singleton1 != 0 && abs(shapePosition.x) < 0.15)
        c = bandCol1;
    if (singleton2 != 0 && abs(shapePosition.z) < 0.15)
        c = bandCol2;
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[1].position.xyz - eyePosition);
    gl_FragColor = vec4(c * (0.3 + 0.7 * abs(dot(n, l))), color.a);
}
