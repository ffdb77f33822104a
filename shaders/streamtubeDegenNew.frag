#version 120
// Lit tube colour.
varying vec3 normal;
varying vec3 eyePosition;
varying vec3 tubeColor;

void main()
{
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[1].position.xyz - eyePosition);
    gl_FragColor = vec4(tubeColor * (0.3 + 0.7 * abs(dot(n, l))), 1.0);
}
