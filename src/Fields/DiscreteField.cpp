// The discrete field's own passes: its set-up on a mesh, the per-vertex analysis, the regular
// grid with its clip test, and the tensors frozen in the clip region.
#include "Fields/DiscreteField.h"

#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"
#include "math/TensorForms.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// A lattice point belongs to a tet when its barycentric coordinates lie in this window.
constexpr double insideMin = -1e-13;
// insideMax lies just above 1, as insideMin lies just below 0, so a lattice point on a face, edge
// or vertex shared by several tets is still accepted despite rounding; buildRegularGrid's owner
// rule then gives the cell to one of them.
constexpr double insideMax = 1.0000000000001;

bool onKeptSide(const TetMesh& mesh, const Vector3& p)
{
    return Vector3::dot(mesh.cutNormal, p) + mesh.cutOffset >= 0.0;
}

// The lattice indices, for spacing h from −1, whose points lie in [lo, hi] widened by far more
// than the inside window, so that no point the barycentric test accepts is left out.
void latticeRange(double lo, double hi, double h, int n, int& first, int& last)
{
    constexpr double margin = 1e-9;
    // Lattice point i sits at −1 + i·h, so its index is (x + 1)/h; e.g. n = 5, h = 0.5, lo = −0.3,
    // hi = 0.6 gives ceil(1.4) = 2 and floor(3.2) = 3, the points 0 and 0.5. If first > last, the
    // caller's loops do nothing.
    first = std::max(0, static_cast<int>(std::ceil((lo + 1.0) / h - margin)));
    last = std::min(n - 1, static_cast<int>(std::floor((hi + 1.0) / h + margin)));
}
} // namespace

DiscreteField::DiscreteField(TetMesh* mesh) : mesh(mesh)
{
    const auto& vertices = mesh->vertices;
    const size_t n = vertices.size();
    // Gives each per-vertex attribute n copies of value, replacing whatever it held.
    const auto perVertex = [n](auto& attribute, const auto& value) { QuonMath::assignInParallel(attribute.values, n, value); };
    // Every vertex holds the zero tensor, so every record is the zero tensor's analysis, the one
    // updateTensorInfos would make, and every tetrahedron's largest norm is 0.
    QuonMath::Tensor3DInfo zeroInfo;
    zeroInfo.compute(Matrix33(), false);
    perVertex(vertexInfo, zeroInfo);
    perVertex(vertexTensors, Matrix33());
    perVertex(fixedTensors, Matrix33());
    perVertex(baseTensors, Matrix33());
    perVertex(eraseShadow, Matrix33());
    perVertex(constrainedFlags, 0);
    perVertex(fixedFlags, 0);
    QuonMath::assignInParallel(vertexNorms, n, 0.0);
    QuonMath::assignInParallel(tetMaxNorm.values, mesh->tets.size(), 0.0);
    QuonMath::assignInParallel(tetVertexIndices, mesh->tets.size(), std::array<int32_t, 4>{});
    // Each tet's four vertex indices are cached so that updateTensorInfos reads flat arrays; each
    // thread writes only its own entry i.
    QuonMath::parallelFor(mesh->tets.size(), [&](int i) {
        for (int k = 0; k < 4; ++k)
            tetVertexIndices[i][k] = mesh->tets[i]->vertices[k]->index;
    });
    perVertex(restPositions, Vector3());
    QuonMath::parallelFor(n, [&](int i) { restPositions.values[i] = vertices[i]->position; });
}

void DiscreteField::updateTensorInfos()
{
    const size_t vertexCount = mesh->vertices.size();
    vertexInfo.values.resize(vertexCount);
    vertexNorms.resize(vertexCount);
    tetMaxNorm.values.resize(tetVertexIndices.size());
    // This vertex pass fills vertexNorms, which the tet pass below reads, so it must run first.
    QuonMath::parallelFor(vertexCount, [&](int i) {
        QuonMath::Tensor3DInfo& info = vertexInfo.values[i];
        info.compute(vertexTensors.values[i], false);
        // The record's norm is the Frobenius norm of the tensor it describes.
        vertexNorms[i] = info.norm;
    });
    QuonMath::parallelFor(tetVertexIndices.size(), [&](int i) {
        // Starting at 0 is enough because Frobenius norms are never negative.
        double largest = 0.0;
        for (int32_t v : tetVertexIndices[i])
            largest = std::max(largest, vertexNorms[v]);
        tetMaxNorm.values[i] = largest;
    });
}

void DiscreteField::clearRegularGrid()
{
    regularGrid = {};
    regularGridSize = 0;
}

void DiscreteField::buildRegularGrid(int n)
{
    // n = 1 would divide by zero in h. The call then returns without touching the existing grid.
    if (n < 2) {
        consoleError("a regular grid needs at least 2 points per axis, not %d", n);
        return;
    }
    // For example, n = 3 gives h = 1 and points −1, 0 and 1 on each axis.
    const double h = 2.0 / (n - 1);
    clearRegularGrid();
    regularGridSize = n;
    regularGrid.assign(n, std::vector<std::vector<GridCell>>(n, std::vector<GridCell>(n)));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                regularGrid[i][j][k].position = Vector3(-1.0 + i * h, -1.0 + j * h, -1.0 + k * h);

    // The last tet in mesh order that accepts a cell keeps it, whatever order the threads take.
    std::vector<std::atomic<int>> owner(static_cast<size_t>(n) * n * n);
    // −1 marks a cell that no tet has accepted yet.
    for (auto& o : owner)
        o.store(-1, std::memory_order_relaxed);
    QuonMath::parallelFor(mesh->tets.size(), [&](int t) {
        const Tet* tet = mesh->tets[t];
        const Vector3& p3 = tet->vertices[3]->position;
        Vector3 lo = p3, hi = p3;
        for (int v = 0; v < 3; ++v)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], tet->vertices[v]->position[a]);
                hi[a] = std::max(hi[a], tet->vertices[v]->position[a]);
            }
        Matrix33 edges;
        // The columns are vertices 0–2 minus vertex 3, so toBarycentric·(p − p3) gives the weights
        // of vertices 0–2, and vertex 3 gets what remains to 1.
        for (int v = 0; v < 3; ++v)
            for (int a = 0; a < 3; ++a)
                edges.at(a, v) = tet->vertices[v]->position[a] - p3[a];
        const Matrix33 toBarycentric = edges.inverse();
        int first[3], last[3];
        for (int a = 0; a < 3; ++a)
            latticeRange(lo[a], hi[a], h, n, first[a], last[a]);
        for (int i = first[0]; i <= last[0]; ++i)
            for (int j = first[1]; j <= last[1]; ++j)
                for (int k = first[2]; k <= last[2]; ++k) {
                    const Vector3 w = toBarycentric * (regularGrid[i][j][k].position - p3);
                    const double w3 = 1.0 - w.x - w.y - w.z;
                    const bool inside =
                        std::min({w.x, w.y, w.z, w3}) >= insideMin && std::max({w.x, w.y, w.z, w3}) <= insideMax;
                    if (!inside)
                        continue;
                    std::atomic<int>& o = owner[(static_cast<size_t>(i) * n + j) * n + k];
                    int seen = o.load(std::memory_order_relaxed);
                    // This loop only ever raises the owner to the largest t. A failed
                    // compare_exchange_weak reloads seen, and the loop stops once seen ≥ t. If
                    // tets 4 and 9 both accept a cell, it ends with 9 in whatever order they run.
                    while (seen < t && !o.compare_exchange_weak(seen, t, std::memory_order_relaxed)) {
                    }
                }
    });

    // Cells that no tet owns keep their default data and inside flag for sampleRegularGrid to
    // fill.
    QuonMath::parallelFor(n, [&](int i) {
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                GridCell& c = regularGrid[i][j][k];
                const int t = owner[(static_cast<size_t>(i) * n + j) * n + k].load(std::memory_order_relaxed);
                if (t < 0)
                    continue;
                c.tet = mesh->tets[t];
                c.inside = 1;
                double w[4];
                // The tensor is interpolated from the owner's four vertex tensors with its own
                // barycentric weights. The eigenvalues are discarded and only the eigenvectors are
                // kept.
                c.tet->barycentric(c.position, w);
                Matrix33 T;
                for (int v = 0; v < 4; ++v)
                    T = T + vertexTensors[c.tet->vertices[v]] * w[v];
                c.tensor = QuonMath::fiveComponents(T);
                double l0, l1, l2;
                T.getEigenSystem(l0, l1, l2, c.eigenvectors[0], c.eigenvectors[1], c.eigenvectors[2]);
            }
    });
    // Sampling needs the inside flags set above, so it comes before clipping.
    sampleRegularGrid();
    clipRegularGrid();
}

void DiscreteField::sampleRegularGrid()
{
    const int n = regularGridSize;
    // Ids are (i·n + j)·n + k; e.g. n = 4, id 27 gives i = 1, j = 6 % 4 = 2, k = 3.
    const auto cellOf = [this, n](int id) -> GridCell& { return regularGrid[id / (n * n)][(id / n) % n][id % n]; };
    std::vector<int> source(static_cast<size_t>(n) * n * n, -1);
    std::deque<int> queue;
    for (int id = 0; id < n * n * n; ++id) {
        GridCell& c = cellOf(id);
        c.id = id;
        // Inside cells seed the flood as their own sources, queued in ascending id.
        if (c.inside) {
            source[id] = id;
            queue.push_back(id);
        }
    }
    // Breadth-first over the six lattice neighbours: each outside cell takes the source of the
    // inside cell whose flood reached it first.
    const int strides[3] = {n * n, n, 1};
    while (!queue.empty()) {
        const int id = queue.front();
        queue.pop_front();
        const int index[3] = {id / (n * n), (id / n) % n, id % n};
        for (int axis = 0; axis < 3; ++axis)
            for (int step : {-1, 1}) {
                const int to = index[axis] + step;
                // The per-axis index check stops id ± stride from wrapping into the next row or
                // slice.
                if (to < 0 || to >= n)
                    continue;
                const int neighbour = id + step * strides[axis];
                // Only the first visit sets a source, so each cell is queued at most once. At
                // equal distance, the source whose flood was queued earlier wins.
                if (source[neighbour] == -1) {
                    source[neighbour] = source[id];
                    queue.push_back(neighbour);
                }
            }
    }
    // Without any inside cell every source stays −1 and the cells keep their zero data.
    for (int id = 0; id < n * n * n; ++id) {
        // Only outside cells that were reached copy anything: the tensor and eigenvectors. Their
        // tet and inside flag stay unset.
        if (source[id] < 0 || source[id] == id)
            continue;
        GridCell& c = cellOf(id);
        const GridCell& from = cellOf(source[id]);
        c.tensor = from.tensor;
        c.eigenvectors = from.eigenvectors;
    }
}

void DiscreteField::clipRegularGrid()
{
    const double* box = mesh->clipBox;
    QuonMath::parallelFor(regularGridSize, [&](int i) {
        for (auto& row : regularGrid[i])
            for (GridCell& c : row) {
                const Vector3& p = c.position;
                // clipBox is read as xmin, xmax, ymin, ymax, zmin, zmax. A cell is clipped only
                // when it is both inside the box and on the kept side of the cut plane.
                const bool inBox =
                    p.x >= box[0] && p.x <= box[1] && p.y >= box[2] && p.y <= box[3] && p.z >= box[4] && p.z <= box[5];
                c.clipped = inBox && onKeptSide(*mesh, p);
            }
    });
}

void DiscreteField::fixTensorsInClipRegion()
{
    // Only the cut plane decides here, not the clip box. Vertices on the other side keep whatever
    // fixedFlags they had, since nothing clears them.
    for (const TetVert* v : mesh->vertices)
        if (onKeptSide(*mesh, v->position)) {
            fixedTensors[v] = vertexTensors[v];
            fixedFlags[v] = 1;
        }
}

void DiscreteField::fixConstrainedTensorsInClipRegion()
{
    for (const TetVert* v : mesh->vertices)
        if (constrainedFlags[v] && onKeptSide(*mesh, v->position)) {
            fixedTensors[v] = vertexTensors[v];
            fixedFlags[v] = 1;
        }
}

std::vector<Matrix33> DiscreteField::boundaryVertexTensors() const
{
    // This is empty without a boundary surface. Surface vertices that no mesh vertex points to
    // keep the zero tensor.
    std::vector<Matrix33> tensors(mesh->boundarySurface ? mesh->boundarySurface->vertices.size() : 0);
    for (const TetVert* v : mesh->vertices)
        if (const Vertex* s = v->surfaceVertex)
            tensors[s->index] = vertexTensors[v];
    return tensors;
}
