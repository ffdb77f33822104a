#version 120
// Shapes the unit sphere into Kindlmann's superquadric glyph: sharper edges the more linear
// (c_l) or planar (c_p) the tensor is; gamma sets the sharpness. Each glyph is one instance:
// its centre, its axes scaled to its extents, its shape and its bands are per-instance
// attributes, so one call draws a whole layer of glyphs.
uniform float gamma;
attribute vec3 glyphCenter;
attribute vec3 glyphAxis0;
attribute vec3 glyphAxis1;
attribute vec3 glyphAxis2;
// c_l, c_p and the two singleton flags.
attribute vec4 glyphShape;
attribute vec3 bandCol1;
attribute vec3 bandCol2;
varying vec3 normal;
varying vec3 eyePosition;
varying vec3 shapePosition;
varying vec2 singletons;
varying vec3 band1;
varying vec3 band2;

vec3 signedPower(vec3 v, vec3 e)
{
    return sign(v) * pow(abs(v), e);
}

void main()
{
    vec3 p = gl_Vertex.xyz;
    float c_l = glyphShape.x;
    float c_p = glyphShape.y;
    float alpha = pow(1.0 - c_p, gamma);
    float beta = pow(1.0 - c_l, gamma);
    vec3 exponent = c_l >= c_p ? vec3(beta, alpha, alpha) : vec3(alpha, alpha, beta);
    vec3 q = signedPower(p, exponent);
    vec3 n = signedPower(gl_Normal, vec3(2.0) - exponent);
    mat3 axes = mat3(glyphAxis0, glyphAxis1, glyphAxis2);
    // Normals take the inverse transpose of the axes: each scaled axis over its squared length.
    vec3 inverseSquares = 1.0 / max(vec3(dot(glyphAxis0, glyphAxis0), dot(glyphAxis1, glyphAxis1),
                                         dot(glyphAxis2, glyphAxis2)), vec3(1e-30));
    vec4 world = vec4(glyphCenter + axes * q, 1.0);
    shapePosition = p;
    singletons = glyphShape.zw;
    band1 = bandCol1;
    band2 = bandCol2;
    normal = gl_NormalMatrix * (axes * (n * inverseSquares));
    eyePosition = vec3(gl_ModelViewMatrix * world);
    gl_Position = gl_ModelViewProjectionMatrix * world;
}
