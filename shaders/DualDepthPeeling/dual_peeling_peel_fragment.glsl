#version 130
// Peel pass: the fragments on the nearest layer left by the previous pass are blended front to
// back into the front blender, those on the farthest layer go to the back temporary target, and
// the fragments in between give the depth range for the next pass. Every target is max-blended,
// so an output of −1 or 0 leaves it as it is. The opaque layer's quads, drawn in the first pass
// only (later the opaque layer lies behind every layer left and a copy passes the front blender
// on), cover every pixel; translucent fragments never need to pass it on.
#extension GL_ARB_texture_rectangle : require
uniform sampler2DRect DepthBlenderTex;
uniform sampler2DRect FrontBlenderTex;
uniform sampler2D nonTranspDepth;
uniform sampler2D nonTranspColor;
uniform float transp;

vec4 ShadeFragment();

const float peeled = -1.0;

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    float opaqueDepth = texelFetch(nonTranspDepth, texel, 0).r;
    bool translucent = transp > 0.5;
    if (translucent && gl_FragCoord.z > opaqueDepth)
        discard;
    float depth = translucent ? gl_FragCoord.z : opaqueDepth;

    vec2 range = texture2DRect(DepthBlenderTex, gl_FragCoord.xy).xy;
    float nearest = -range.x;
    float farthest = range.y;
    bool outside = depth < nearest || depth > farthest;
    // Peeled before: a translucent fragment would change no target.
    if (translucent && outside)
        discard;
    vec4 front = translucent && depth != nearest ? vec4(0.0) : texture2DRect(FrontBlenderTex, gl_FragCoord.xy);
    gl_FragData[0] = vec4(peeled, peeled, 0.0, 0.0);
    gl_FragData[1] = front;
    gl_FragData[2] = vec4(0.0);
    if (outside)
        return;
    if (depth > nearest && depth < farthest) {
        gl_FragData[0].xy = vec2(-depth, depth);
        return;
    }
    vec4 color = translucent ? ShadeFragment() : vec4(texelFetch(nonTranspColor, texel, 0).rgb, 1.0);
    if (depth == nearest) {
        float transmitted = 1.0 - front.a;
        gl_FragData[1].rgb = front.rgb + color.rgb * color.a * transmitted;
        gl_FragData[1].a = 1.0 - transmitted * (1.0 - color.a);
    } else {
        gl_FragData[2] = color;
    }
}
