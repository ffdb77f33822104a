#version 130
// Init pass: only the depth range of every fragment is needed.
void main()
{
    gl_Position = ftransform();
}
