#version 130
void ShadeVertex();

void main()
{
    gl_Position = ftransform();
    ShadeVertex();
}
