#version 120
// Composition of the two convolution images (coloured noise, unlit); where the field image is empty
// (no direction) the noise of the first image shows alone. N weighs the second direction.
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

void main()
{
    vec2 st = 0.5 * screenPosition.xy / screenPosition.w + 0.5;
    vec4 img0Value = texture2D(img0, st);
    vec4 img1Value = texture2D(img1, st);
    vec2 d = 2.0 * texture2D(blend, st).xy - 1.0;
    float second = N > 1 ? min(1.0, length(d)) : 0.0;
    img1Value = mix(img0Value, img1Value, second);
    vec3 lic = vec3(img0Value.r, img1Value.g, 0.5 * (img0Value.b + img1Value.b));
    gl_FragColor = vec4(lic, 1.0);
}
