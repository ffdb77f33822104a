// What is derived from the mode surface: the mode tracer's result lists, the same-frame
// and gamma-r points of the degenerate directions, the map from a direction to its space point
// (with the report of whether the picked middle directions reach space), and the mode surface
// sampled at the mesh vertices.
#include "Fields/ModeProducts.h"
#include "Fields/DiscreteField.h"
#include "Fields/FieldAnalysers.h"
#include "Fields/FieldPicks.h"
#include "Fields/LinearFieldAnalysis.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/LinearFieldResults.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/ModeSurfaceState.h"

#include "ShapeObjects/Tet.h"
#include "gui/console/ConsoleLog.h"
#include "math/DenseSolvers.h"
#include "math/ParallelPass.h"
#include "math/TensorForms.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/NeutralMath.h"

#include <algorithm>
#include <cmath>
#include <exception>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

using CoefficientMatrix = Eigen::Matrix<double, 5, 4>;

// The linear field's normal tensor and the factorisation that solves for a tensor's coefficients:
// the mode tracer's parameterisation of directions, over the whole space instead of a tetrahedron.
class SphereMap {
public:
    SphereMap(const CoefficientMatrix& C, double mode) : qr(QuonMath::colPivQR(C)), m(mode), angle(mode_angle(mode))
    {
        const DualTensorFrame dual = dual_tensor_frame(qr);
        N = dual.tensor;
    }

    // The space point and weight of direction p; false where there is none.
    bool map(const Vector3& p, Vector3& point, double& weight) const
    {
        bool real = false;
        const Eigen::Matrix3d T = mode_direction_tensor(N, toEigen(p), m, angle, false, &real);
        const QuonMath::Vector5d t(T(0, 0), T(0, 1), T(0, 2), T(1, 1), T(1, 2));
        const Eigen::Vector4d c = QuonMath::solve(qr, t);
        // T = c_x·TX + c_y·TY + c_z·TZ + s·T0, so T0 + x·(TX, TY, TZ) = T/s at x = c/s.
        const double s = c(3);
        if (!real || s == 0.0 || !c.allFinite()) {
            point = Vector3();
            weight = 0.0;
            return false;
        }
        point = Vector3(c(0) / s, c(1) / s, c(2) / s);
        weight = 1.0 / s;
        return true;
    }

    QuonMath::ColPivQR<5, 4> qr;
    Eigen::Matrix3d N;
    double m;
    double angle;
};

// Runs a query of the mode tracer whose sampling a degenerate field can defeat (it throws then,
// as its construction does): the failure's message goes to the console, and the list the query
// would have filled stays empty.
template <class Query>
void queryModeTracer(Query&& query)
{
    try {
        query();
    } catch (const std::exception& e) {
        consolePrintLine("%s", e.what());
    }
}

} // namespace

void LinearFieldBasis::mapSpherePointToSpace(double mode, Vector3& point, double* weight, bool* noRealPoint,
                                             const Vector3& p) const
{
    const SphereMap map(getCoefficientMatrix(), mode);
    double w = 0.0;
    const bool real = map.map(p, point, w);
    if (weight)
        *weight = w;
    if (noRealPoint)
        *noRealPoint = !real;
}

void FieldPicks::reportMidPointRegion(const LinearFieldBasis& basis, double mode)
{
    const auto inRealRegion = [&](const Vector3& direction) {
        Vector3 point;
        double weight = 0.0;
        basis.mapSpherePointToSpace(mode, point, &weight, nullptr, direction);
        return weight > 0.0;
    };
    midInRealRegion = inRealRegion(pickedMid);
    consolePrintLine(midInRealRegion ? "mid is in real region" : "mid is in NOT real region");
    oppositeMidInRealRegion = inRealRegion(pickedMidOpposite);
    consolePrintLine(oppositeMidInRealRegion ? "oppo mid is in real region" : "oppo mid is in NOT real region");
}

void updateModeSurfaceLines(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                            const PanelTextValues& panelText)
{
    surfaces.complexBoundaryStale = false;
    surfaces.complexBoundaryVerts.clear();
    surfaces.buildModeSurface(modeSurfaceInput(surfaces, basis, tet, panelText), false);
    if (surfaces.mode_surface_tracer)
        queryModeTracer(
            [&surfaces] { surfaces.complexBoundaryVerts = surfaces.mode_surface_tracer->get_complex_boundary(0); });
}

void updateModeTetPatches(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                          const PanelTextValues& panelText, int flag)
{
    surfaces.modeTetQuadsStale = false;
    surfaces.modeTetQuads.clear();
    surfaces.buildModeSurface(modeSurfaceInput(surfaces, basis, tet, panelText), false);
    if (surfaces.mode_surface_tracer)
        surfaces.mode_surface_tracer->collect_tet_quads(surfaces.modeTetQuads, flag != 0);
}

void updateModeLevelSetCurves(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                              const PanelTextValues& panelText)
{
    surfaces.modeLevelSetsStale = false;
    surfaces.buildModeSurface(modeSurfaceInput(surfaces, basis, tet, panelText), false);
    surfaces.modeLevelSetVerts.clear();
    if (surfaces.mode_surface_tracer)
        queryModeTracer([&surfaces] {
            surfaces.modeLevelSetVerts =
                surfaces.mode_surface_tracer->trace_level_sets(0, {surfaces.levelSetValue}, true);
        });
}

void updateInfiniteDualVerts(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                             const PanelTextValues& panelText)
{
    surfaces.infiniteDualVertsStale = false;
    surfaces.buildModeSurface(modeSurfaceInput(surfaces, basis, tet, panelText), false);
    if (!surfaces.mode_surface_tracer)
        return;
    surfaces.infiniteDualVerts.clear();
    for (const ModeSurfaceVertex& r : surfaces.mode_surface_tracer->far_verts) {
        ModeSurfaceVertex v;
        v.direction = r.direction * -1.0;
        double weight = 0.0;
        bool noRealPoint = true;
        basis.mapSpherePointToSpace(surfaces.modeValue, v.position, &weight, &noRealPoint, v.direction);
        if (weight > 0.0 && !noRealPoint)
            surfaces.infiniteDualVerts.push_back(v);
    }
}

void ensureModeProducts(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                        const PanelTextValues& panelText, const ModeProductsShown& shown)
{
    if (shown.complexBoundary && surfaces.complexBoundaryStale)
        updateModeSurfaceLines(surfaces, basis, tet, panelText);
    if (shown.quads && surfaces.modeTetQuadsStale)
        updateModeTetPatches(surfaces, basis, tet, panelText, 1);
    if (shown.levelSets && surfaces.modeLevelSetsStale)
        updateModeLevelSetCurves(surfaces, basis, tet, panelText);
    if (shown.dualVerts && surfaces.infiniteDualVertsStale)
        updateInfiniteDualVerts(surfaces, basis, tet, panelText);
}

bool modeProductsStale(const ModeSurfaceState& surfaces, const ModeProductsShown& shown)
{
    return (shown.complexBoundary && surfaces.complexBoundaryStale) || (shown.quads && surfaces.modeTetQuadsStale) ||
           (shown.levelSets && surfaces.modeLevelSetsStale) || (shown.dualVerts && surfaces.infiniteDualVertsStale);
}

void buildTetMeshModeSurface(ModeSurfaceState& surfaces, DiscreteField& field, FieldAnalysers& analysers,
                             const LinearFieldBasis& basis)
{
    surfaces.tetMeshModeSurface.reset();
    const SphereMap map(basis.getCoefficientMatrix(), surfaces.modeValue);
    // The vertex tensors as the analysis writes them.
    writeLinearFieldTensors(field, analysers, basis);

    // Each vertex's middle eigenvector, oriented onto the sheet the vertex's tensor lies nearest
    // to, and its opposite, each mapped onto the surface.
    struct VertexSolve {
        int real = 0;
        bool has[2] = {false, false};
        Vector3 point[2];
    };
    const size_t n = field.mesh->vertices.size();
    std::vector<VertexSolve> solves(n);
    QuonMath::parallelFor(n, [&](int v) {
        const Matrix33& T = field.vertexTensors.values[v];
        const QuonMath::Vector5d t(T.m00, T.m01, T.m02, T.m11, T.m12);
        const Vector3 d = oriented_medium_eigenvector(t, surfaces.modeValue, map.N);
        VertexSolve& s = solves[v];
        for (int k = 0; k < 2; ++k) {
            double w = 0.0;
            s.has[k] = map.map(k == 0 ? d : d * -1.0, s.point[k], w) && w > 0.0;
        }
        s.real = s.has[0] || s.has[1];
    });

    surfaces.tetMeshModeSurfaceMarks.init(field.mesh->vertices, {0, -1, -1});
    std::vector<Vector3> points;
    for (size_t v = 0; v < n; ++v) {
        std::array<int, 3>& mark = surfaces.tetMeshModeSurfaceMarks.values[v];
        mark[0] = solves[v].real;
        for (int k = 0; k < 2; ++k)
            if (solves[v].has[k]) {
                mark[1 + k] = static_cast<int>(points.size());
                points.push_back(solves[v].point[k]);
            }
    }
    // A triangle wherever three corners of a tetrahedron carry the same solution.
    std::vector<std::array<int, 3>> triangles;
    for (const Tet* tet : field.mesh->tets)
        for (int k = 0; k < 2; ++k) {
            std::array<int, 3> corners{};
            int found = 0;
            for (int c = 0; c < 4 && found < 3; ++c) {
                const int index = surfaces.tetMeshModeSurfaceMarks.values[tet->vertices[c]->index][1 + k];
                if (index >= 0)
                    corners[found++] = index;
            }
            if (found == 3)
                triangles.push_back(corners);
        }

    // Only the vertices the triangles use, renumbered in order.
    std::vector<int> kept(points.size(), -1);
    for (const std::array<int, 3>& t : triangles)
        for (int i : t)
            kept[i] = 0;
    auto surface = std::make_unique<TriMesh>(false, true);
    for (size_t i = 0; i < points.size(); ++i)
        if (kept[i] == 0) {
            kept[i] = static_cast<int>(surface->vertices.size());
            surface->vertices.add(new Vertex(points[i].x, points[i].y, points[i].z));
        }
    for (const std::array<int, 3>& t : triangles)
        surface->triangles.add(
            new Triangle(surface->vertices[kept[t[0]]], surface->vertices[kept[t[1]]], surface->vertices[kept[t[2]]]));
    for (std::array<int, 3>& mark : surfaces.tetMeshModeSurfaceMarks.values)
        for (int k = 1; k < 3; ++k)
            if (mark[k] >= 0)
                mark[k] = kept[mark[k]];
    surface->build(false);
    surfaces.tetMeshModeSurface = std::move(surface);
}

void buildTetMeshModeSurface(ModeSurfaceState& surfaces, DiscreteField& field, FieldAnalysers& analysers,
                             const LinearFieldBasis& basis, const QuonMath::LongWork& longWork)
{
    QuonMath::runLongWork(longWork, "Show MS (Tet Mesh)", [&](QuonMath::WorkStatus& status) {
        status.enter("Mapping the vertices onto the mode surface");
        buildTetMeshModeSurface(surfaces, field, analysers, basis);
    });
}
