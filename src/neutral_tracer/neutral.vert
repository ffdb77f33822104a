#version 330 compatibility
// The neutral surface: homogeneous surface points (w = ±1, or 0 for a point at infinity) with
// their direction and normal, drawn with MVP and cut by the clip planes 0 to 3.
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 direction;
layout(location = 2) in vec3 normal;

uniform mat4 MVP;

out vec4 surfacePoint;
out vec3 surfaceDirection;
out vec3 surfaceNormal;
out float gl_ClipDistance[4];

void main()
{
    surfacePoint = position;
    surfaceDirection = direction.xyz;
    surfaceNormal = normal;
    // The painter draws with identity matrices, so the planes are in the surface's coordinates;
    // a homogeneous point keeps its side through its w.
    for (int i = 0; i < 4; ++i)
        gl_ClipDistance[i] = dot(gl_ClipPlane[i], position);
    gl_Position = MVP * position;
}
