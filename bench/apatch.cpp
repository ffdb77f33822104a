// The A-patch of the mode surface on the default mesh and field at mode 0.5, on one thread as the
// set-up runs, beside (where VTK is installed) VTK's vtkContour3DLinearGrid of the same function
// √54·det T − m·|T|³ sampled at the vertices, on the same tetrahedra; and the polynomial
// iso-surfaces' update beside a plain loop that evaluates the three polynomials and extracts the
// three surfaces. Run from src/.

#include "DefaultFieldFixture.h"
#include "Fields/PolyIsoSurfaces.h"
#include "Fields/TensorField3D.h"
#include "Miscellaneous/APatchTet.h"

#include <benchmark/benchmark.h>

#include <cmath>

#ifdef VELTRANE_VTK_REFERENCE
#include <vtkCellArray.h>
#include <vtkContour3DLinearGrid.h>
#include <vtkDoubleArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkUnstructuredGrid.h>
#endif

using QuonMath::Matrix33;

namespace {

constexpr double modeValue = 0.5;

bool ready(benchmark::State& state)
{
    if (defaultField().field)
        return true;
    state.SkipWithError("the default mesh ../data/common_models/sphere_vec.tetobj is missing");
    return false;
}

void BM_SetupAPatch(benchmark::State& state)
{
    if (!ready(state))
        return;
    TensorField3D& field = *defaultField().field;
    field.modeValue = modeValue;
    // The first set-up also makes the patch and its subdivision; that is not what is timed.
    field.setupAPatch(field);
    for (auto _ : state)
        field.setupAPatch(field);
    state.counters["cells"] = double(field.aPatch->cells.size());
    state.counters["tets"] = double(field.mesh->tets.size());
}
BENCHMARK(BM_SetupAPatch)->Unit(benchmark::kMillisecond);

#ifdef VELTRANE_VTK_REFERENCE
// √54·det T − m·|T|³ at each vertex, then VTK's contour at 0 on the same tetrahedra.
void BM_VtkContourOfModeFunction(benchmark::State& state)
{
    if (!ready(state))
        return;
    TensorField3D& field = *defaultField().field;
    field.modeValue = modeValue;
    const TetMesh& mesh = *field.mesh;
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    points->SetNumberOfPoints(static_cast<vtkIdType>(mesh.vertices.size()));
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const auto& p = mesh.vertices[static_cast<int>(i)]->position;
        points->SetPoint(static_cast<vtkIdType>(i), p.x, p.y, p.z);
    }
    vtkNew<vtkCellArray> cells;
    for (const Tet* t : mesh.tets) {
        const vtkIdType ids[4] = {t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index,
                                  t->vertices[3]->index};
        cells->InsertNextCell(4, ids);
    }
    vtkNew<vtkUnstructuredGrid> grid;
    grid->SetPoints(points);
    grid->SetCells(VTK_TETRA, cells);
    vtkNew<vtkDoubleArray> scalar;
    scalar->SetNumberOfTuples(static_cast<vtkIdType>(mesh.vertices.size()));
    grid->GetPointData()->SetScalars(scalar);
    vtkNew<vtkContour3DLinearGrid> contour;
    contour->SetInputData(grid);
    contour->SetValue(0, 0.0);
    contour->SetSequentialProcessing(true);
    vtkIdType triangles = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const Matrix33& T = field.vertexTensors.values[i];
            const double d = T.determinant();
            const double n = T.frobeniusNorm();
            scalar->SetValue(static_cast<vtkIdType>(i), d == 0.0 ? 0.0 : std::sqrt(54.0) * d - modeValue * n * n * n);
        }
        scalar->Modified();
        contour->Update();
        triangles = vtkPolyData::SafeDownCast(contour->GetOutputDataObject(0))->GetNumberOfCells();
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_VtkContourOfModeFunction)->Unit(benchmark::kMillisecond);
#endif

void BM_PolyIsoSurfacesUpdate(benchmark::State& state)
{
    if (!ready(state))
        return;
    PolyIsoSurfaces iso(defaultField().field.get());
    for (auto _ : state)
        iso.update();
    state.counters["triangles"] = double(iso.surfaces[0]->triangles.size() + iso.surfaces[1]->triangles.size() +
                                         iso.surfaces[2]->triangles.size());
}
BENCHMARK(BM_PolyIsoSurfacesUpdate)->Unit(benchmark::kMillisecond);

// The same job as a plain loop: evaluate the three polynomials at each vertex, then extract.
void BM_PlainPolynomialIsoSurfaces(benchmark::State& state)
{
    if (!ready(state))
        return;
    TensorField3D& field = *defaultField().field;
    TetMesh& mesh = *field.mesh;
    std::array<QuonMath::GPAttribute<TetVert, double>, 3> values;
    std::array<IsoSurface, 3> surfaces{IsoSurface(&mesh), IsoSurface(&mesh), IsoSurface(&mesh)};
    for (auto& v : values)
        v.init(mesh.vertices, 0.0);
    const double levels[3] = {0.2, 0.0, 0.2};
    for (auto _ : state) {
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const auto& p = mesh.vertices[static_cast<int>(i)]->position;
            const std::vector<double> at = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k)
                values[k].values[i] = field.gradCrossPolys[k].evaluate(at);
        }
        for (int k = 0; k < 3; ++k)
            surfaces[k].extract(levels[k], values[k], nullptr);
    }
    state.counters["triangles"] =
        double(surfaces[0].triangles.size() + surfaces[1].triangles.size() + surfaces[2].triangles.size());
}
BENCHMARK(BM_PlainPolynomialIsoSurfaces)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
