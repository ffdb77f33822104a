#version 120
// Lit tube colour; the part on the cut side of the cut plane is dropped.
varying vec3 normal;
varying vec3 eyePosition;
varying float cutDistance;
varying vec4 tubeColor;

void main()
{
    if (cutDistance < 0.0)
        discard;
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[1].position.xyz - eyePosition);
    gl_FragColor = vec4(tubeColor.rgb * (0.3 + 0.7 * abs(dot(n, l))), tubeColor.a);
}
