#version 120
// Composites a cached layer: its colour at its own depth.
uniform sampler2D depthTex;
uniform sampler2D colorTex;

void main()
{
    gl_FragColor = texture2D(colorTex, gl_TexCoord[0].st);
    gl_FragDepth = texture2D(depthTex, gl_TexCoord[0].st).r;
}
