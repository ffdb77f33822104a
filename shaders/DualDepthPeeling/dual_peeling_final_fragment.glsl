#version 130
// Front layers over the back layers; vpOffset places the peeler's targets in the window. With
// opaqueOnly, over the tiles without translucent geometry, the opaque colour as the layers would
// give it there.
#extension GL_ARB_texture_rectangle : require
uniform sampler2DRect FrontBlenderTex;
uniform sampler2DRect BackBlenderTex;
uniform sampler2D nonTranspColor;
uniform vec2 vpOffset;
uniform float opaqueOnly;

void main()
{
    vec2 at = gl_FragCoord.xy - vpOffset;
    if (opaqueOnly > 0.5) {
        gl_FragColor = vec4(texelFetch(nonTranspColor, ivec2(at), 0).rgb, 1.0);
        return;
    }
    vec4 front = texture2DRect(FrontBlenderTex, at);
    vec3 back = texture2DRect(BackBlenderTex, at).rgb;
    gl_FragColor = vec4(front.rgb + back * (1.0 - front.a), 1.0);
}
