#version 120
// Field image: the vertex's direction K (in its tangent frame LX, LY), turned about the surface
// normal by the angle of globalDir, then seen on the device plane. It is carried as its N-th power
// (cos Nφ, sin Nφ) so that the N equivalent directions of neighbouring vertices interpolate alike.
attribute vec2 K;
attribute vec3 LX;
attribute vec3 LY;
uniform vec2 globalDir;
uniform int N;
varying vec2 encoded;

void main()
{
    vec2 k = vec2(K.x * globalDir.x - K.y * globalDir.y, K.x * globalDir.y + K.y * globalDir.x);
    vec3 d = k.x * LX + k.y * LY;
    vec4 p0 = gl_ModelViewProjectionMatrix * gl_Vertex;
    float scale = 1e-3 / max(length(d), 1e-20);
    vec4 p1 = gl_ModelViewProjectionMatrix * (gl_Vertex + vec4(scale * d, 0.0));
    vec2 screen = p1.xy / p1.w - p0.xy / p0.w;
    encoded = vec2(0.0);
    if (dot(K, K) > 0.0 && dot(screen, screen) > 0.0) {
        float phi = float(N) * atan(screen.y, screen.x);
        encoded = vec2(cos(phi), sin(phi));
    }
    gl_Position = p0;
}
