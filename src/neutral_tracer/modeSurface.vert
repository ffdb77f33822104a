#version 330 compatibility
// The mode surface drawn in immediate mode: the position, normal and colour of each corner, drawn
// with MVP and cut by the clip planes 0 to 3 (given in the surface's coordinates).
uniform mat4 MVP;

out vec3 surfacePoint;
out vec3 surfaceNormal;
out vec4 surfaceColor;
out float gl_ClipDistance[4];

void main()
{
    surfacePoint = gl_Vertex.xyz / gl_Vertex.w;
    surfaceNormal = gl_Normal;
    surfaceColor = gl_Color;
    for (int i = 0; i < 4; ++i)
        gl_ClipDistance[i] = dot(gl_ClipPlane[i], gl_Vertex);
    gl_Position = MVP * gl_Vertex;
}
