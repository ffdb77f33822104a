#version 120
// Colours a direction d by the sign of det(dx*Tx + dy*Ty + dz*Tz), the field's linear part
// far out along d, shaded by the eye-space normal.
uniform mat3 Tx;
uniform mat3 Ty;
uniform mat3 Tz;
varying vec3 direction;
varying vec3 eyeNormal;

void main()
{
    vec3 d = normalize(direction);
    mat3 t = d.x * Tx + d.y * Ty + d.z * Tz;
    float det = dot(t[0], cross(t[1], t[2]));
    vec3 c = det > 0.0 ? vec3(0.0, 1.0, 1.0) : det < 0.0 ? vec3(1.0, 0.0, 1.0) : vec3(1.0);
    float shade = 0.4 + 0.6 * abs(normalize(eyeNormal).z);
    gl_FragColor = vec4(c * shade, 1.0);
}
