/*
 * Builds the ball's VTK grid on the first call and hands the same grid to every later call. Point
 * i takes the fixture's position i, each packed corner quadruple becomes one tetrahedron by those
 * same indices, and the fixture's vertex values become the point scalars named "scalar".
 */
#pragma once
// The benchmark ball as a VTK unstructured grid of tetrahedra with the same scalar, for the
// reference timings. Built only where VTK is installed.

#include "BallFixture.h"

#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSMPTools.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

namespace bench_ball {

inline vtkSmartPointer<vtkUnstructuredGrid> vtkBall()
{
    // The lambda runs once, on first use; through ball() it also builds the fixture if no
    // benchmark has yet.
    static vtkSmartPointer<vtkUnstructuredGrid> grid = [] {
        const BallFixture& b = ball();
        vtkNew<vtkPoints> points;
        points->SetDataTypeToDouble();
        // Sized first and set by index, so point ids match the vertex indices the corners use.
        points->SetNumberOfPoints(static_cast<vtkIdType>(b.positions.size()));
        for (size_t i = 0; i < b.positions.size(); ++i)
            points->SetPoint(static_cast<vtkIdType>(i), b.positions[i].x, b.positions[i].y, b.positions[i].z);
        vtkNew<vtkCellArray> cells;
        // Reserves exactly one cell and four ids per tetrahedron, so the inserts below do not
        // reallocate.
        cells->AllocateExact(static_cast<vtkIdType>(b.corners.size()), 4 * static_cast<vtkIdType>(b.corners.size()));
        for (const auto& c : b.corners) {
            const vtkIdType ids[4] = {c[0], c[1], c[2], c[3]};
            cells->InsertNextCell(4, ids);
        }
        auto g = vtkSmartPointer<vtkUnstructuredGrid>::New();
        g->SetPoints(points);
        g->SetCells(VTK_TETRA, cells);
        vtkNew<vtkDoubleArray> scalar;
        scalar->SetName("scalar");
        scalar->SetNumberOfTuples(static_cast<vtkIdType>(b.values.values.size()));
        for (size_t i = 0; i < b.values.values.size(); ++i)
            scalar->SetValue(static_cast<vtkIdType>(i), b.values.values[i]);
        g->GetPointData()->SetScalars(scalar);
        return g;
    }();
    return grid;
}

} // namespace bench_ball
