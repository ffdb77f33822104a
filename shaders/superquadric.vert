#version 120
// Shapes the unit sphere into Kindlmann's superquadric glyph: sharper edges the more linear
// (c_l) or planar (c_p) the tensor is; gamma sets the sharpness.
uniform float gamma;
uniform float c_l;
uniform float c_p;
varying vec3 normal;
varying vec3 eyePosition;
varying vec3 shapePosition;

vec3 signedPower(vec3 v, vec3 e)
{
    return sign(v) * pow(abs(v), e);
}

void main()
{
    vec3 p = gl_Vertex.xyz;
    float alpha = pow(1.0 - c_p, gamma);
    float beta = pow(1.0 - c_l, gamma);
    vec3 exponent = c_l >= c_p ? vec3(beta, alpha, alpha) : vec3(alpha, alpha, beta);
    vec3 q = signedPower(p, exponent);
    vec3 n = signedPower(gl_Normal, vec3(2.0) - exponent);
    shapePosition = p;
    normal = gl_NormalMatrix * n;
    eyePosition = vec3(gl_ModelViewMatrix * vec4(q, 1.0));
    gl_Position = gl_ModelViewProjectionMatrix * vec4(q, 1.0);
}
