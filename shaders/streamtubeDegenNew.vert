#version 120
// Places a capped-template vertex round the segment from p0 to p1: (x, y) is the offset across
// the tube and z along it, in units of radius; t (0 at p0, 1 at p1) selects the end and blends
// color0 into color1. The segment's values are per-instance attributes: one call draws every
// segment of a layer.
attribute vec3 color0;
attribute vec3 color1;
attribute float radius;
attribute vec3 p0;
attribute vec3 p1;
varying vec3 normal;
varying vec3 eyePosition;
varying vec3 tubeColor;

void main()
{
    float t = gl_MultiTexCoord0.t;
    vec3 axis = p1 - p0;
    axis = length(axis) > 0.0 ? normalize(axis) : vec3(0.0, 0.0, 1.0);
    vec3 helper = abs(axis.x) < 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
    vec3 u = normalize(cross(axis, helper));
    vec3 v = cross(axis, u);
    mat3 frame = mat3(u, v, axis);
    vec4 world = vec4(mix(p0, p1, t) + radius * (frame * gl_Vertex.xyz), 1.0);
    tubeColor = mix(color0, color1, t);
    normal = gl_NormalMatrix * (frame * gl_Normal);
    eyePosition = vec3(gl_ModelViewMatrix * world);
    gl_Position = gl_ModelViewProjectionMatrix * world;
}
