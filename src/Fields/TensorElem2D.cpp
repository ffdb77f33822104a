#include "Fields/TensorElem2D.h"

#include "ShapeObjects/Triangle.h"

TensorElem2D::TensorElem2D(Triangle* t, int32_t type_, double u_, double v_, double size_)
    : triangle(t), type(type_), u(u_), v(v_), position(t->localToWorld(u_, v_)), size(size_)
{
}
