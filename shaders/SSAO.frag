#version 120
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

float linearDepth(vec2 st)
{
    float z = 2.0 * texture2D(texture0, st).r - 1.0;
    return 2.0 * near * far / (far + near - z * (far - near));
}

void main()
{
    vec2 st = gl_TexCoord[0].st;
    float depth = linearDepth(st);
    float occlusion = 0.0;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            // The texel itself adds nothing.
            if (i == 0 && j == 0)
                continue;
            vec2 offset = vec2(float(i), float(j)) * 3.0 / screensize;
            float difference = depth - linearDepth(st + offset);
            occlusion += clamp(difference * 4.0, 0.0, 1.0) / (1.0 + difference * difference);
        }
    float ao = 1.0 - occlusion / 25.0;
    vec4 c = texture2D(texture1, st);
    if (displayType == 1)
        c.rgb = vec3(ao);
    else if (displayType == 2)
        c.rgb *= ao;
    gl_FragColor = c;
}
