#pragma once
// VTK's contour at 0 of a vertex scalar on the tetrahedra of tracer input arrays: the reference the
// surface extractions run beside. Built only where VTK is installed.

#include "neutral_tracer/TracerMeshInput.h"

#include <benchmark/benchmark.h>

#include <vtkCellArray.h>
#include <vtkContour3DLinearGrid.h>
#include <vtkDoubleArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSMPTools.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

#include <vector>

namespace bench_vtk {

// One scalar per vertex record.
inline vtkSmartPointer<vtkUnstructuredGrid> tetGrid(const std::vector<MeshVertexRecord>& vertices,
                                                    const std::vector<MeshTetRecord>& tets,
                                                    const std::vector<double>& scalar)
{
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    for (const MeshVertexRecord& v : vertices)
        points->InsertNextPoint(v.position.x, v.position.y, v.position.z);
    vtkNew<vtkCellArray> cells;
    for (const MeshTetRecord& t : tets) {
        const vtkIdType ids[4] = {t.vertices[0], t.vertices[1], t.vertices[2], t.vertices[3]};
        cells->InsertNextCell(4, ids);
    }
    auto g = vtkSmartPointer<vtkUnstructuredGrid>::New();
    g->SetPoints(points);
    g->SetCells(VTK_TETRA, cells);
    vtkNew<vtkDoubleArray> values;
    values->SetName("scalar");
    for (double s : scalar)
        values->InsertNextValue(s);
    g->GetPointData()->SetScalars(values);
    return g;
}

// vtkContour3DLinearGrid at the level (0 by default) on the grid: independent triangles, no
// normals, on VTK's SMP tools with the given threads.
class Contour {
public:
    Contour(vtkUnstructuredGrid* grid, int threads, double level = 0.0)
    {
        vtkSMPTools::Initialize(threads);
        contour->SetInputData(grid);
        contour->SetValue(0, level);
        contour->SetMergePoints(false);
        contour->SetInterpolateAttributes(false);
        contour->SetComputeNormals(false);
        contour->SetSequentialProcessing(threads == 1);
    }
    void run()
    {
        contour->Modified();
        contour->Update();
    }
    double triangles() const
    {
        return double(vtkPolyData::SafeDownCast(contour->GetOutputDataObject(0))->GetNumberOfCells());
    }

private:
    vtkNew<vtkContour3DLinearGrid> contour;
};

// Times the contour alone.
inline void timeContour(benchmark::State& state, vtkUnstructuredGrid* grid, int threads)
{
    Contour contour(grid, threads);
    for (auto _ : state)
        contour.run();
    state.counters["triangles"] = contour.triangles();
    state.counters["threads"] = threads;
}

} // namespace bench_vtk
