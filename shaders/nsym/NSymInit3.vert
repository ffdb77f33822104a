#version 120
// Field image: one of the N directions of the vertex's field vector K, in the tangent frame
// (LX, LY), turned by globalDir and seen in eye space.
attribute vec2 K;
attribute vec3 LX;
attribute vec3 LY;
uniform vec2 globalDir;
uniform int N;
varying vec2 screenDir;

void main()
{
    float angle = atan(K.y, K.x + 1e-20) / float(N) + atan(globalDir.y, globalDir.x);
    vec3 d = gl_NormalMatrix * (cos(angle) * LX + sin(angle) * LY);
    screenDir = length(d.xy) > 0.0 ? normalize(d.xy) : vec2(0.0);
    gl_Position = ftransform();
}
