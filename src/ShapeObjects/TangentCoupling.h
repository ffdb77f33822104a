#pragma once
// How 2D tangent fields at neighbouring vertices are compared: the rows that the curvature
// tensor smoothing and the boundary-surface field's solves share.

#include "ShapeObjects/Vertex.h"

#include <cmath>

namespace QuonMath {
class SparseMatrixN;
}

// How a 2D field couples vertex v to its neighbour q: the mean-value weight and the doubled
// angle by which a tangent direction turns when carried from q's frame into v's along the edge.
struct NeighborCoupling {
    int column;
    double weight;
    double rotation;
};

NeighborCoupling coupleNeighbors(const Vertex* v, const Vertex* q);

// Writes −scale·R(rotation) at rows (row, row + 1), columns (column, column + 1) through
// set(row, column, value).
template <class SetEntry>
void rotationBlock(SetEntry set, int row, int column, double scale, double rotation)
{
    const double c = scale * std::cos(rotation);
    const double s = scale * std::sin(rotation);
    set(row, column, -c);
    set(row, column + 1, s);
    set(row + 1, column, -s);
    set(row + 1, column + 1, -c);
}

// Loads (1 + weight)·I minus weight times the neighbour couplings for unknowns laid out as three
// per vertex (a doubled-angle pair, then a scalar): the implicit smoothing step of such fields.
// The matrix must be loading and sized 3 × the vertex count.
void loadTensorSmoothing(const QuonMath::GPVector<Vertex>& vertices, double weight, QuonMath::SparseMatrixN& matrix);
