#version 120
// The sphere at infinity: each vertex position is a direction of space.
uniform mat4 MVP;
uniform mat4 MV;
varying vec3 direction;
varying vec3 eyeNormal;

void main()
{
    direction = gl_Vertex.xyz;
    eyeNormal = (MV * vec4(gl_Vertex.xyz, 0.0)).xyz;
    gl_Position = MVP * gl_Vertex;
}
