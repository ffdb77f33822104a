#version 120
// The sphere of directions: each vertex position is a direction.
uniform mat4 MVP;
uniform mat4 MV;
varying vec3 direction;
varying vec3 eyeNormal;
varying vec4 screenPosition;

void main()
{
    direction = gl_Vertex.xyz;
    eyeNormal = (MV * vec4(gl_Vertex.xyz, 0.0)).xyz;
    gl_Position = MVP * gl_Vertex;
    screenPosition = gl_Position;
}
