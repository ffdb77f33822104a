#version 120
// The median-eigenvector image: the convolution images of the two direction fields blended
// by region, with the sign overlays the switches select.
uniform sampler2D img0;
uniform sampler2D img1;
uniform sampler2D img2;
uniform sampler2D img3;
uniform sampler2D blend1;
uniform sampler2D blend2;
uniform int N;
uniform int showAllRegions;
uniform int showRealAndComplex;
uniform int showCCWandCW;
uniform int showSignDiff;
uniform int showM1Sign;
uniform int showM2Sign;
uniform int showTangent;
uniform int nonrepeat;
uniform vec3 T0_prime_3c;
uniform vec2 T0_prime_2c;
uniform mat3 T;
uniform mat3 T2_bar;
uniform float M;
varying vec3 direction;
varying vec3 eyeNormal;
varying vec4 screenPosition;

mat3 tensorOf(vec3 c3, vec2 c2)
{
    return mat3(c3.x, c3.y, c3.z, c3.y, c2.x, c2.y, c3.z, c2.y, -(c3.x + c2.x));
}

void main()
{
    vec3 d = normalize(direction);
    vec2 st = 0.5 * screenPosition.xy / screenPosition.w + 0.5;
    float first = dot(d, T * d);
    float second = dot(d, T2_bar * d);
    float offset = dot(d, tensorOf(T0_prime_3c, T0_prime_2c) * d);
    // The mode m selects where the two fields meet.
    float region = step(0.0, first - M * second);
    // Each field's perpendicular image weighted in where its field image covers the sphere,
    // stretched about grey as the surface compositions are.
    vec4 licA = mix(texture2D(img0, st), texture2D(img1, st), 0.25 * step(0.75, texture2D(blend1, st).b));
    vec4 licB = mix(texture2D(img2, st), texture2D(img3, st), 0.25 * step(0.75, texture2D(blend2, st).b));
    licA = clamp(0.5 + 3.0 * (licA - 0.5), 0.0, 1.0);
    licB = clamp(0.5 + 3.0 * (licB - 0.5), 0.0, 1.0);
    vec3 c = mix(licA.rgb, licB.rgb, showAllRegions != 0 ? region : 0.0);
    if (showRealAndComplex != 0)
        c *= region > 0.5 ? vec3(1.0, 0.9, 0.9) : vec3(0.9, 0.9, 1.0);
    if (showCCWandCW != 0)
        c *= offset > 0.0 ? vec3(0.9, 1.0, 0.9) : vec3(1.0, 1.0, 0.9);
    if (showSignDiff != 0 && first * second < 0.0)
        c *= 0.8;
    if (showM1Sign != 0)
        c *= first > 0.0 ? vec3(1.0, 0.7, 0.7) : vec3(0.7, 0.7, 1.0);
    if (showM2Sign != 0)
        c *= second > 0.0 ? vec3(1.0, 0.85, 0.6) : vec3(0.6, 0.85, 1.0);
    if (showTangent != 0)
        c *= 0.5 + 0.5 * abs(normalize(eyeNormal).z);
    if (nonrepeat != 0 && N > 1)
        c = mix(c, vec3(region), 0.1);
    gl_FragColor = vec4(c, 1.0);
}
