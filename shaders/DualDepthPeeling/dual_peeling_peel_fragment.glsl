#version 130
// Peel pass: the fragments on the nearest layer left by the previous pass are blended front to
// back into the front blender, those on the farthest layer go to the back temporary target, and
// the fragments in between give the depth range for the next pass. Every target is max-blended,
// so each output passes the previous value through unless it grows.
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
    vec4 front = texture2DRect(FrontBlenderTex, gl_FragCoord.xy);
    gl_FragData[0] = vec4(range, 0.0, 0.0);
    gl_FragData[1] = front;
    gl_FragData[2] = vec4(0.0);

    float nearest = -range.x;
    float farthest = range.y;
    if (depth < nearest || depth > farthest) {
        // Peeled before: writing would change no max-blended target. The opaque layer's quad,
        // which covers every pixel, still passes the front blender through.
        if (translucent)
            discard;
        gl_FragData[0].xy = vec2(peeled);
        return;
    }
    if (depth > nearest && depth < farthest) {
        gl_FragData[0].xy = vec2(-depth, depth);
        return;
    }
    vec4 color = translucent ? ShadeFragment() : vec4(texelFetch(nonTranspColor, texel, 0).rgb, 1.0);
    gl_FragData[0].xy = vec2(peeled);
    float transmitted = 1.0 - front.a;
    if (depth == nearest) {
        gl_FragData[1].rgb = front.rgb + color.rgb * color.a * transmitted;
        gl_FragData[1].a = 1.0 - transmitted * (1.0 - color.a);
    } else {
        gl_FragData[2] = color;
    }
}
