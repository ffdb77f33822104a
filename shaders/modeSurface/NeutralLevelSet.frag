#version 120
// Directions d where dot(d, Tbar d) lies between the first two eigenvalues of Tbar are drawn in the
// vertex colour, the others grey; a dark band marks the level between them.
uniform vec3 Tbar_prime_3c;
uniform vec2 Tbar_prime_2c;
uniform float evalue_a;
uniform float evalue_b;
varying vec3 direction;
varying vec3 eyeNormal;

void main()
{
    vec3 d = normalize(direction);
    vec3 c3 = Tbar_prime_3c;
    vec2 c2 = Tbar_prime_2c;
    mat3 t = mat3(c3.x, c3.y, c3.z, c3.y, c2.x, c2.y, c3.z, c2.y, -(c3.x + c2.x));
    float value = dot(d, t * d);
    float middle = 0.5 * (evalue_a + evalue_b);
    bool between = value <= evalue_a && value >= evalue_b;
    vec3 c = between ? gl_Color.rgb : vec3(0.7);
    if (abs(value - middle) < 0.01 * max(abs(evalue_a - evalue_b), 1e-6))
        c *= 0.3;
    gl_FragColor = vec4(c * (0.4 + 0.6 * abs(normalize(eyeNormal).z)), 1.0);
}
