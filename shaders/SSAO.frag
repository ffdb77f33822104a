#version 130
// Screen-space ambient occlusion of the scene image: texels whose neighbours lie in front
// of them are darkened. displayType 2 shows colour times occlusion, 1 the occlusion alone,
// 0 the colour alone. The pass draws only where the frame already holds the scene's depth (see
// Scene::applySsao), so it leaves depth alone and the depth test can skip the background before
// any of its reads.
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform vec2 screensize;
uniform float near;
uniform float far;
uniform int displayType;

float linearDepth(float stored)
{
    float z = 2.0 * stored - 1.0;
    return 2.0 * near * far / (far + near - z * (far - near));
}

void main()
{
    vec2 st = gl_TexCoord[0].st;
    float depth = linearDepth(texture2D(texture0, st).r);
    float occlusion = 0.0;
    float difference;
    // The neighbours 3 texels apart in a 5 × 5 block, the texel itself left out. Constant texel
    // offsets (hence one call each) let every read share the texel of st instead of placing its
    // own coordinate: the reads are most of the frame's cost, and they pick the same texels.
#define NEIGHBOUR(i, j)                                                                          \
    difference = depth - linearDepth(textureOffset(texture0, st, ivec2(3 * i, 3 * j)).r);       \
    occlusion += clamp(difference * 4.0, 0.0, 1.0) / (1.0 + difference * difference);
#define COLUMN(i) NEIGHBOUR(i, -2) NEIGHBOUR(i, -1) NEIGHBOUR(i, 0) NEIGHBOUR(i, 1) NEIGHBOUR(i, 2)
    COLUMN(-2)
    COLUMN(-1)
    NEIGHBOUR(0, -2) NEIGHBOUR(0, -1) NEIGHBOUR(0, 1) NEIGHBOUR(0, 2)
    COLUMN(1)
    COLUMN(2)
    float ao = 1.0 - occlusion / 25.0;
    vec4 c = texture2D(texture1, st);
    if (displayType == 1)
        c.rgb = vec3(ao);
    else if (displayType == 2)
        c.rgb *= ao;
    gl_FragColor = c;
}
