#version 130
// Front layers over the back layers; vpOffset places the peeler's targets in the window.
#extension GL_ARB_texture_rectangle : require
uniform sampler2DRect FrontBlenderTex;
uniform sampler2DRect BackBlenderTex;
uniform vec2 vpOffset;

void main()
{
    vec2 at = gl_FragCoord.xy - vpOffset;
    vec4 front = texture2DRect(FrontBlenderTex, at);
    vec3 back = texture2DRect(BackBlenderTex, at).rgb;
    gl_FragColor = vec4(front.rgb + back * (1.0 - front.a), 1.0);
}
