#version 130
// Shading inputs of the translucent geometry: colour and eye-space normal.
out vec4 shadeColor;
out vec3 shadeNormal;

void ShadeVertex()
{
    shadeColor = gl_Color;
    shadeNormal = gl_NormalMatrix * gl_Normal;
}
