#version 130
// Blends the back layer peeled by this pass under the back blender; pixels without one are
// discarded, so the occlusion query counts what the pass added.
#extension GL_ARB_texture_rectangle : require
uniform sampler2DRect TempTex;

void main()
{
    gl_FragColor = texture2DRect(TempTex, gl_FragCoord.xy);
    if (gl_FragColor.a == 0.0)
        discard;
}
