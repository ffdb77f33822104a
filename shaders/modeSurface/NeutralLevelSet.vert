#version 120
// The sphere of directions for the neutral level set.
uniform mat4 MVP;
uniform mat4 MV;
varying vec3 direction;
varying vec3 eyeNormal;

void main()
{
    direction = gl_Vertex.xyz;
    eyeNormal = (MV * vec4(gl_Vertex.xyz, 0.0)).xyz;
    gl_FrontColor = gl_Color;
    gl_Position = MVP * gl_Vertex;
}
