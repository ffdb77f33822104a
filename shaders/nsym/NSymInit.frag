#version 120
// Encodes the screen direction into red and green; 0.5 is the zero vector.
varying vec2 screenDir;

void main()
{
    gl_FragColor = vec4(0.5 * screenDir + 0.5, 0.0, 1.0);
}
