#version 130
// Init pass: writes (−z, z) under max blending, giving (−nearest, farthest) per pixel. The opaque
// layer's quad (transp 0) stands at the opaque depth, and writes it where depth writes are on;
// translucent fragments behind it are hidden.
uniform sampler2D nonTranspDepth;
uniform float transp;

void main()
{
    float opaqueDepth = texelFetch(nonTranspDepth, ivec2(gl_FragCoord.xy), 0).r;
    float depth = transp > 0.5 ? gl_FragCoord.z : opaqueDepth;
    if (transp > 0.5 && depth > opaqueDepth)
        discard;
    gl_FragColor = vec4(-depth, depth, 0.0, 0.0);
    gl_FragDepth = depth;
}
