#version 120
// The glyph in "color", with coloured bands round the axes of a single eigenvalue.
uniform vec4 color;
varying vec3 normal;
varying vec3 eyePosition;
varying vec3 shapePosition;
// The singleton values (whole numbers, constant over a glyph): a band where one is not 0.
varying vec2 singletons;
varying vec3 band1;
varying vec3 band2;

void main()
{
    vec3 c = color.rgb;
    if (singletons.x > 0.5 && abs(shapePosition.x) < 0.15)
        c = band1;
    if (singletons.y > 0.5 && abs(shapePosition.z) < 0.15)
        c = band2;
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[1].position.xyz - eyePosition);
    gl_FragColor = vec4(c * (0.3 + 0.7 * abs(dot(n, l))), color.a);
}
