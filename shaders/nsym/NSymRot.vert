#version 120
// Full-screen pass: texture coordinates from the quad's corners.
void main()
{
    gl_TexCoord[0] = vec4(0.5 * gl_Vertex.xy + 0.5, 0.0, 1.0);
    gl_Position = gl_Vertex;
}
