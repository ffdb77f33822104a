#version 330 compatibility
// Lit from both sides with the painter's light block. The light scales the corner colour, the
// highlight included, so black (the wire frame) stays black.
layout(std140) uniform lightBuf {
    vec4 eyePosition;   // xyz: the eye in model coordinates
    vec4 ambient;       // rgb
    vec4 lightPosition; // xyz
    vec4 shading;       // x: diffuse weight, z: specular weight, w: shininess
};

in vec3 surfacePoint;
in vec3 surfaceNormal;
in vec4 surfaceColor;

out vec4 fragColor;

vec3 unitOr(vec3 v, vec3 fallback)
{
    float l = length(v);
    return l > 0.0 ? v / l : fallback;
}

void main()
{
    vec3 v = unitOr(eyePosition.xyz - surfacePoint, vec3(0.0, 0.0, 1.0));
    vec3 n = unitOr(surfaceNormal, v);
    if (dot(n, v) < 0.0)
        n = -n;
    vec3 l = unitOr(lightPosition.xyz - surfacePoint, v);
    float diffuse = max(dot(n, l), 0.0);
    float specular = pow(max(dot(reflect(-l, n), v), 0.0), max(shading.w, 1.0));
    fragColor = vec4(surfaceColor.rgb * (ambient.rgb + shading.x * diffuse + shading.z * specular), surfaceColor.a);
}
