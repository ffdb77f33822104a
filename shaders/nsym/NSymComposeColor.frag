#version 120
// Composition on the surface (coloured noise, lit): the two convolution images looked up at the fragment's
// device position, the second direction's image weighted in (more for N > 2, where both are
// directions of the field) wherever the field image covers the surface, then contrast-stretched
// about grey, since the kernel's mean flattens the noise.
uniform sampler2D img0;
uniform sampler2D img1;
uniform sampler2D blend;
uniform int N;
varying vec3 normal;
varying vec3 eyePosition;
varying vec4 screenPosition;

float shade()
{
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[1].position.xyz - eyePosition);
    return 0.3 + 0.7 * abs(dot(n, l));
}

vec3 convolution()
{
    vec2 st = 0.5 * screenPosition.xy / screenPosition.w + 0.5;
    float covered = texture2D(blend, st).b > 0.75 ? 1.0 : 0.0;
    float second = covered * (N > 2 ? 0.5 : 0.25);
    return mix(texture2D(img0, st).rgb, texture2D(img1, st).rgb, second);
}

vec3 stretch(vec3 v, float gain)
{
    return clamp(0.5 + gain * (v - 0.5), 0.0, 1.0);
}

void main()
{
    gl_FragColor = vec4(stretch(convolution(), 3.0) * shade(), 1.0);
}
