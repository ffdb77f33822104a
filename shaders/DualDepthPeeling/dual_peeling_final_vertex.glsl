#version 130
void main()
{
    gl_Position = ftransform();
}
