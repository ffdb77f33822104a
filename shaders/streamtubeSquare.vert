#version 120
// Places a template vertex round the segment from p0 to p1 (square tubes of the streamlines,
// faded by their scale): t selects the end, whose frame rot (a quaternion x, y, z, w) turns the
// cross-section offset (x, y) scaled by scaleX. The cut plane keeps points p with
// cutPlaneNormal*p + cutPlanePos >= 0.
uniform vec3 cutPlaneNormal;
uniform float cutPlanePos;
uniform vec3 camera;
uniform float scaleX0;
uniform vec4 rot0;
uniform vec3 p0;
uniform float scaleX1;
uniform vec4 rot1;
uniform vec3 p1;
varying vec3 normal;
varying vec3 eyePosition;
varying float cutDistance;
varying vec4 tubeColor;

vec3 rotate(vec4 q, vec3 v)
{
    return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v);
}

void main()
{
    bool atP1 = gl_MultiTexCoord0.t > 0.5;
    vec4 q = atP1 ? rot1 : rot0;
    vec3 end = atP1 ? p1 : p0;
    float scale = atP1 ? scaleX1 : scaleX0;
    vec3 offset = rotate(q, vec3(gl_Vertex.xy * scale, 0.0));
    vec3 worldNormal = rotate(q, gl_Normal);
    vec4 world = vec4(end + offset, 1.0);
    // Tubes facing the camera are a little brighter.
    tubeColor = gl_Color;
    tubeColor.rgb *= 0.85 + 0.15 * abs(dot(normalize(camera - end), normalize(worldNormal)));
    cutDistance = dot(cutPlaneNormal, world.xyz) + cutPlanePos;
    normal = gl_NormalMatrix * worldNormal;
    eyePosition = vec3(gl_ModelViewMatrix * world);
    gl_Position = gl_ModelViewProjectionMatrix * world;
}
