#version 120
// One advection step: the noise fetched a few texels upstream along the encoded field.
uniform sampler2D noise;
uniform sampler2D field;

void main()
{
    vec2 st = gl_TexCoord[0].st;
    vec2 d = 2.0 * texture2D(field, st).xy - 1.0;
    vec2 upstream = st - d * (2.0 / 512.0);
    vec4 n = 0.5 * (texture2D(noise, st * 4.0) + texture2D(noise, upstream * 4.0));
    gl_FragColor = vec4(n.rgb, 1.0);
}
