#version 130
// Translucent geometry: its colour under a two-sided head light, with the peeler's opacity.
in vec4 shadeColor;
in vec3 shadeNormal;
uniform float Alpha;

const float ambient = 0.3;

vec4 ShadeFragment()
{
    float lit = 1.0;
    // A batch without normals is drawn unlit.
    if (dot(shadeNormal, shadeNormal) > 1e-12)
        lit = ambient + (1.0 - ambient) * abs(normalize(shadeNormal).z);
    return vec4(shadeColor.rgb * lit, Alpha);
}
