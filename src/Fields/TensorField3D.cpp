// Construction, defaults and destruction of the tensor field.
#include "Fields/TensorField3D.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/SameFramePoints.h"
#include "Fields/SelectedElement.h"

#include "Miscellaneous/APatchTet.h"
#include "gui/console/ConsoleLog.h"
#include "math/ColorHelpers.h"
#include "math/ParallelPass.h"

#include <cmath>
#include <vector>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// The tensor of the constrained first vertex of a new field (traceless).
const Matrix33 firstVertexTensor(0.75, 2, 1, 2, 0.25, 3, 1, 3, -1);

// The hexagonal slice disk: circumradius 0.833333 in the plane z = 0, on a triangular grid of
// sliceDiskSteps segments per side.
constexpr int sliceDiskSteps = 8;
const Vector3 sliceDiskCorners[6] = {{0, 0.833333, 0},  {0.721688, 0.416667, 0},   {0.721688, -0.416667, 0},
                                     {0, -0.833333, 0}, {-0.721688, -0.416667, 0}, {-0.721688, 0.416667, 0}};

// Grid point (i, j) lies at i·A + j·C with A = corner 0 / n and C = corner 2 / n, 120° apart;
// the hexagon is max(|i|, |j|, |i − j|) ≤ n. The six corners come first, then the centre.
void fillSliceDisk(TriMesh& disk)
{
    const int n = sliceDiskSteps;
    const Vector3 A = sliceDiskCorners[0] / n, C = sliceDiskCorners[2] / n;
    const auto inside = [](int i, int j) { return std::max({std::abs(i), std::abs(j), std::abs(i - j)}) <= n; };
    const int side = 2 * n + 1;
    std::vector<Vertex*> grid(side * side, nullptr);
    const auto slot = [](int i, int j) { return (i + n) * side + (j + n); };
    const int cornerIJ[6][2] = {{n, 0}, {n, n}, {0, n}, {-n, 0}, {-n, -n}, {0, -n}};
    const auto addVertex = [&](int i, int j, const Vector3& p) {
        Vertex* v = new Vertex(p.x, p.y, p.z);
        disk.vertices.add(v);
        grid[slot(i, j)] = v;
    };
    for (int k = 0; k < 6; ++k)
        addVertex(cornerIJ[k][0], cornerIJ[k][1], sliceDiskCorners[k]);
    addVertex(0, 0, Vector3());
    for (int i = -n; i <= n; ++i)
        for (int j = -n; j <= n; ++j)
            if (inside(i, j) && !grid[slot(i, j)])
                addVertex(i, j, A * i + C * j);
    // Both cells of a grid rhombus, wound the same way.
    for (int i = -n; i < n; ++i)
        for (int j = -n; j < n; ++j) {
            const int cells[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}}, {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto& cell : cells) {
                if (!inside(cell[0][0], cell[0][1]) || !inside(cell[1][0], cell[1][1]) ||
                    !inside(cell[2][0], cell[2][1]))
                    continue;
                disk.triangles.add(new Triangle(grid[slot(cell[0][0], cell[0][1])], grid[slot(cell[1][0], cell[1][1])],
                                                grid[slot(cell[2][0], cell[2][1])]));
            }
        }
}

// Run once by the constructor, after the parts' own defaults: the sphere trace of the default
// coefficients. The settings' defaults are their initialisers, written nowhere else.
void setDefaultField(const LinearFieldBasis& basis, FieldAnalysers& analysers)
{
    // The level the sphere trace finds is replaced by the default one.
    analysers.sphereTracer->traceSphere(basis.linCoeffs);
    analysers.sphereTracer->normIsoLevel = analysers.normIsoLevel;
}

} // namespace

bool TensorField3D::canHoldField(const TetMesh* mesh)
{
    return mesh && mesh->isValid() && !mesh->vertices.empty() && !mesh->tets.empty() && !mesh->faces.empty() &&
           mesh->boundarySurface;
}

std::unique_ptr<TensorField3D> TensorField3D::create(TetMesh* mesh)
{
    if (!canHoldField(mesh)) {
        consoleError("cannot make a tensor field on an empty or unbuilt tetrahedral mesh");
        return nullptr;
    }
    return std::unique_ptr<TensorField3D>(new TensorField3D(mesh));
}

TensorField3D::TensorField3D(TetMesh* mesh)
    : DiscreteField(mesh), degenerateCurvesPart(std::make_unique<DegenerateCurvesState>()),
      neutralSurfacePart(std::make_unique<NeutralSurfaceState>()),
      isoSurfacesPart(std::make_unique<InvariantIsoSurfaces>()),
      sameFramePointsPart(std::make_unique<SameFramePoints>())
{
    pointElements.trackIndex = true;
    curveElements.trackIndex = true;

    degenerateCurvesPart->degenCurveTracer = std::make_unique<DegenCurveTracer>(fieldView());
    sphereTracer = std::make_unique<DirectionSphereTracer>();
    degenCurveTreeFinder = std::make_unique<DegenCurveTreeFinder>(fieldView());
    streamTracer = std::make_unique<HyperstreamlineTracer>(fieldView());
    traceWaitWork = &longWork;

    setDefaultField(*this, *this);

    QuonMath::forEachElement(mesh->vertices, [](TetVert* v) { QuonMath::setElementColor(*v, 0.5f, 0.5f, 0.5f); });
    fastMarching = std::make_unique<TetFastMarching>(mesh);

    // Set after the discrete field's set-up, so its vertexInfo entry describes the zero tensor
    // until the next update.
    const TetVert* first = mesh->vertices[0];
    constrainedFlags[first] = 1;
    vertexTensors[first] = firstVertexTensor;

    slicePlaneMesh = std::make_unique<TriMesh>(true, true);
    fillSliceDisk(*slicePlaneMesh);
    slicePlaneMesh->build(true);

    // The colours in use start as the set of the set-up mode, not black.
    applyModeSignSettings();
}

TensorField3D::~TensorField3D()
{
    forgetDesignSelection();
    curveElements.deleteAll();
    pointElements.deleteAll();
    isoSurfacesPart.reset();
    degenerateCurvesPart->degenCurveTracer.reset();
    sphereTracer.reset();
    // Before the records they read.
    neutralSurfacePart->invalidateNeutralParamSurface();
    releaseModeSurfaceTracers();
    modeSurfaceMesh.reset();
    degenCurveTreeFinder.reset();
    fastMarching.reset();
    slicePlaneMesh.reset();
    for (auto& slider : modeSliders)
        slider.reset();
    neutralSurfacePart->deleteNeutralSurfaceTracer();
    // Joins a running trace before anything it reads is freed.
    streamTracer.reset();
}
