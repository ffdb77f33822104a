#version 120
// Phong shading of "color" under the two fixed-function lights.
uniform vec4 color;
varying vec3 normal;
varying vec3 eyePosition;

void main()
{
    vec3 n = normalize(normal);
    vec3 v = normalize(-eyePosition);
    vec3 c = vec3(0.0);
    for (int i = 0; i < 2; ++i) {
        vec3 l = normalize(gl_LightSource[i].position.xyz - eyePosition * gl_LightSource[i].position.w);
        vec3 h = normalize(l + v);
        c += gl_LightSource[i].ambient.rgb * color.rgb;
        c += gl_LightSource[i].diffuse.rgb * color.rgb * max(dot(n, l), 0.0);
        c += gl_LightSource[i].specular.rgb * pow(max(dot(n, h), 0.0), max(gl_FrontMaterial.shininess, 1.0));
    }
    gl_FragColor = vec4(c + 0.2 * color.rgb, color.a);
}
