#pragma once
// Field settings the view tests start from.

#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Sets the magnitude surface's level to the median of the vertex tensors' squared norms, a level
// the field passes through (the default level may meet no tetrahedron).
inline void setMagnitudeLevelAtMedian(TensorField3D& field)
{
    std::vector<double> squaredNorms;
    for (const TetVert* v : field.mesh->vertices)
        squaredNorms.push_back(std::pow(field.vertexTensors[v].frobeniusNorm(), 2));
    std::sort(squaredNorms.begin(), squaredNorms.end());
    field.normIsoLevel = squaredNorms[squaredNorms.size() / 2];
}
