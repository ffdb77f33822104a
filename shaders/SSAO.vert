#version 120
// Full-window pass with identity matrices, on the far plane: the depth test lets it through only
// where the frame holds something nearer.
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = vec4(gl_Vertex.xy, 1.0, 1.0);
}
