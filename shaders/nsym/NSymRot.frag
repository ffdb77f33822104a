#version 120
// Turns the encoded field to the next of its N directions: the device direction is lifted into the
// surface's tangent plane (eye-space normal from the normals image), turned by 2π/N about the
// normal and projected back. Off the surface the field stays empty.
uniform sampler2D field;
uniform sampler2D normals;
uniform int N;

void main()
{
    vec2 st = gl_TexCoord[0].st;
    vec4 f = texture2D(field, st);
    vec3 encodedNormal = texture2D(normals, st).xyz;
    vec2 d = 2.0 * f.xy - 1.0;
    if (dot(encodedNormal, encodedNormal) < 1e-4 || dot(d, d) < 0.01) {
        gl_FragColor = dot(encodedNormal, encodedNormal) < 1e-4 ? vec4(0.5, 0.5, 0.5, 1.0) : f;
        return;
    }
    vec3 n = normalize(2.0 * encodedNormal - 1.0);
    // Seen edge-on the plane gives no lift: turn within the device plane.
    vec3 t = abs(n.z) > 0.05 ? vec3(d, -(n.x * d.x + n.y * d.y) / n.z) : vec3(d, 0.0);
    if (abs(n.z) <= 0.05)
        n = vec3(0.0, 0.0, 1.0);
    float a = 6.28318530718 / float(N);
    vec3 r = t * cos(a) + cross(n, t) * sin(a) + n * dot(n, t) * (1.0 - cos(a));
    vec2 turned = length(r.xy) > 1e-6 ? normalize(r.xy) : vec2(0.0);
    gl_FragColor = vec4(0.5 * turned + 0.5, f.b, f.a);
}
