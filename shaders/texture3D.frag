#version 130
// The texture's cube spans the box −1 … 1: a point on the box takes the texels of its own face
// (coordinates are held within the outer texel centres, so nothing wraps to the opposite face).
uniform sampler3D texture;
varying vec3 normal;
varying vec3 eyePosition;

void main()
{
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[1].position.xyz - eyePosition);
    float diffuse = abs(dot(n, l));
    vec3 halfTexel = 0.5 / vec3(textureSize(texture, 0));
    vec3 c = texture3D(texture, clamp(gl_TexCoord[0].stp, halfTexel, 1.0 - halfTexel)).rgb;
    gl_FragColor = vec4(c * (0.3 + 0.7 * diffuse), 1.0);
}
