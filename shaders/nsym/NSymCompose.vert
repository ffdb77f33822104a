#version 120
// The surface with its screen position, where the convolution images are looked up.
varying vec3 normal;
varying vec3 eyePosition;
varying vec4 screenPosition;

void main()
{
    normal = gl_NormalMatrix * gl_Normal;
    eyePosition = vec3(gl_ModelViewMatrix * gl_Vertex);
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
    screenPosition = gl_Position;
}
