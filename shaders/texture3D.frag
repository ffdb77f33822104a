#version 120
uniform sampler3D texture;
varying vec3 normal;
varying vec3 eyePosition;

void main()
{
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[1].position.xyz - eyePosition);
    float diffuse = abs(dot(n, l));
    vec3 c = texture3D(texture, gl_TexCoord[0].stp).rgb;
    gl_FragColor = vec4(c * (0.3 + 0.7 * diffuse), 1.0);
}
