// The regular grid with its clip test, and the edits of the vertex tensors over regions: freezing,
// the eraser, rotation about an axis and the boundary from the boundary surface.
#include "Fields/TensorField3D.h"

#include "Fields/BoundSurfTensorField.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/ParallelPass.h"
#include "math/TensorForms.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>

using QuonMath::Matrix22;
using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
using QuonMath::zeroNorm;
// A lattice point belongs to a tet when its barycentric coordinates lie in this window.
constexpr double insideMin = -1e-13;
// Both bounds sit slightly outside [0, 1], so a point on a shared face or vertex is inside every
// tet that touches it; the owner rule in buildRegularGrid then picks one.
constexpr double insideMax = 1.0000000000001;
// The cylinder brush reaches 30 along its direction.
constexpr double brushReach = 30.0;

// Points exactly on the cut plane count as kept.
bool onKeptSide(const TetMesh& mesh, const Vector3& p)
{
    return Vector3::dot(mesh.cutNormal, p) + mesh.cutOffset >= 0.0;
}

// The lattice indices, for spacing h from −1, whose points lie in [lo, hi] widened by far more
// than the inside window, so that no point the barycentric test accepts is left out.
void latticeRange(double lo, double hi, double h, int n, int& first, int& last)
{
    constexpr double margin = 1e-9;
    // With n = 5, h = 0.5. A tet spanning x ∈ [−0.2, 0.6] gives first = ceil(1.6 − 1e-9) = 2 and
    // last = floor(3.2 + 1e-9) = 3, the lattice points 0 and 0.5. The clamp to [0, n−1] can make
    // first > last, an empty range.
    first = std::max(0, static_cast<int>(std::ceil((lo + 1.0) / h - margin)));
    last = std::min(n - 1, static_cast<int>(std::floor((hi + 1.0) / h + margin)));
}
} // namespace

void FieldAnalysers::waitForStreamTrace()
{
    streamTracer->waitForRun();
}

// A size of 0 makes the clip and sampling passes visit no cells.
void DiscreteField::clearRegularGrid()
{
    regularGrid = {};
    regularGridSize = 0;
}

// Samples the field on an n×n×n lattice over [−1, 1]³. A point inside a tet gets the barycentric
// blend of the tet's vertex tensors. Outside points then copy a nearby inside point, and the clip
// flags are set last. For n < 2 the call reports an error and keeps the old grid.
void TensorField3D::buildRegularGrid(int n)
{
    if (n < 2) {
        consoleError("a regular grid needs at least 2 points per axis, not %d", n);
        return;
    }
    // Chosen so indices 0 and n−1 land on −1 and 1; n = 3 gives h = 1 and the points −1, 0, 1.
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
    // −1 marks a lattice point that no tet has claimed.
    for (auto& o : owner)
        o.store(-1, std::memory_order_relaxed);
    QuonMath::parallelFor(mesh->tets.size(), [&](int t) {
        const Tet* tet = mesh->tets[t];
        const Vector3& p3 = tet->vertices[3]->position;
        // The tet's axis-aligned bounds limit which lattice points are tested.
        Vector3 lo = p3, hi = p3;
        for (int v = 0; v < 3; ++v)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], tet->vertices[v]->position[a]);
                hi[a] = std::max(hi[a], tet->vertices[v]->position[a]);
            }
        // The columns are the edges from vertex 3 to vertices 0–2, so the inverse maps p − p3 to
        // the weights of vertices 0–2; vertex 3's weight is the remainder.
        Matrix33 edges;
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
                    // Atomic max: the store is retried only while this tet's index is larger than
                    // the stored one, so the owner is the largest accepting index whatever order
                    // the threads take.
                    while (seen < t && !o.compare_exchange_weak(seen, t, std::memory_order_relaxed)) {
                    }
                }
    });

    // Fills the owned cells. Unowned cells keep inside = 0 and their default data for the flood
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
                // The weights are recomputed for the owner tet through Tet::barycentric.
                c.tet->barycentric(c.position, w);
                Matrix33 T;
                for (int v = 0; v < 4; ++v)
                    T = T + vertexTensors[c.tet->vertices[v]] * w[v];
                // The grid keeps the five-component form of T and its eigenvectors; the
                // eigenvalues are discarded.
                c.tensor = QuonMath::fiveComponents(T);
                double l0, l1, l2;
                T.getEigenSystem(l0, l1, l2, c.eigenvectors[0], c.eigenvectors[1], c.eigenvectors[2]);
            }
    });
    // Order matters: the flood fill reads the inside flags set above, and clipping only sets flags
    // on the filled grid.
    sampleRegularGrid();
    clipRegularGrid();
}

// Sets each cell's id to its flat index. Every outside cell gets the tensor and eigenvectors of an
// inside cell, through a breadth-first flood that starts from all inside cells at once.
void TensorField3D::sampleRegularGrid()
{
    const int n = regularGridSize;
    // Flat id = i·n² + j·n + k; for n = 4, id 27 is (1, 2, 3).
    const auto cellOf = [this, n](int id) -> GridCell& { return regularGrid[id / (n * n)][(id / n) % n][id % n]; };
    std::vector<int> source(static_cast<size_t>(n) * n * n, -1);
    std::deque<int> queue;
    for (int id = 0; id < n * n * n; ++id) {
        GridCell& c = cellOf(id);
        c.id = id;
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
                // Checking the moved index keeps a step from wrapping into the next row, which the
                // flat id alone would allow.
                const int to = index[axis] + step;
                if (to < 0 || to >= n)
                    continue;
                const int neighbour = id + step * strides[axis];
                // Each cell is queued at most once, the first time a flood reaches it, so the fill
                // visits every cell once.
                if (source[neighbour] == -1) {
                    source[neighbour] = source[id];
                    queue.push_back(neighbour);
                }
            }
    }
    // Without any inside cell every source stays −1 and the cells keep their zero data.
    for (int id = 0; id < n * n * n; ++id) {
        // Inside cells are their own source and keep their sampled data.
        if (source[id] < 0 || source[id] == id)
            continue;
        GridCell& c = cellOf(id);
        const GridCell& from = cellOf(source[id]);
        c.tensor = from.tensor;
        c.eigenvectors = from.eigenvectors;
    }
}

// Marks as clipped each cell inside the clip box, given as min/max pairs for x, y, z in box[0..5],
// that is also on the kept side of the cut plane.
void TensorField3D::clipRegularGrid()
{
    const double* box = mesh->clipBox;
    QuonMath::parallelFor(regularGridSize, [&](int i) {
        for (auto& row : regularGrid[i])
            for (GridCell& c : row) {
                const Vector3& p = c.position;
                const bool inBox =
                    p.x >= box[0] && p.x <= box[1] && p.y >= box[2] && p.y <= box[3] && p.z >= box[4] && p.z <= box[5];
                c.clipped = inBox && onKeptSide(*mesh, p);
            }
    });
}

// Copies the current tensor of every vertex on the kept side into fixedTensors and sets its fixed
// flag. Vertices on the other side keep their earlier fixed state.
void TensorField3D::fixTensorsInClipRegion()
{
    for (const TetVert* v : mesh->vertices)
        if (onKeptSide(*mesh, v->position)) {
            fixedTensors[v] = vertexTensors[v];
            fixedFlags[v] = 1;
        }
}

// Like fixTensorsInClipRegion, but only for constrained vertices.
void TensorField3D::fixConstrainedTensorsInClipRegion()
{
    for (const TetVert* v : mesh->vertices)
        if (constrainedFlags[v] && onKeptSide(*mesh, v->position)) {
            fixedTensors[v] = vertexTensors[v];
            fixedFlags[v] = 1;
        }
}

// Zeroes the vertex tensors inside the brush at p. For brushShape 1 the brush is a ball of radius
// brushRadius; otherwise it is a cylinder of that radius along r, reaching brushReach from p. r is
// normalised in place, so the caller's vector changes.
void TensorField3D::eraseAt(const Vector3& p, Vector3& r)
{
    writeTensors([&] {
        r.normalize();
        const double rho2 = brushRadius * brushRadius;
        const Vector3 axis = r * brushReach;
        const auto inRegion = [&](const Vector3& position) {
            const Vector3 o = position - p;
            if (brushShape == 1)
                return o.lengthSquared() < rho2;
            // t is brushReach times the projection of o on r, so the test keeps projections in [0,
            // 30]; o = 10·r gives t = 300, within [0, 900].
            const double t = Vector3::dot(axis, o);
            if (t < 0.0 || t > brushReach * brushReach)
                return false;
            // The squared distance from the axis; on the axis it is 0 (or a rounding below it).
            const double q = o.lengthSquared() - t * t / (brushReach * brushReach);
            return q <= rho2;
        };
        // brushVisibleOnly limits the erase to the mesh's visible vertices.
        const QuonMath::GPVector<TetVert>& candidates = brushVisibleOnly ? mesh->visibleVertices : mesh->vertices;
        for (const TetVert* v : candidates) {
            if (!inRegion(v->position))
                continue;
            // Clear-all also zeroes the fixed and base copies and both flags. Otherwise only the
            // tensor and its eraseShadow are zeroed, and the cylinder spares constrained vertices
            // while the ball erases them too.
            if (brushClearsAll) {
                vertexTensors[v] = eraseShadow[v] = fixedTensors[v] = baseTensors[v] = Matrix33();
                constrainedFlags[v] = fixedFlags[v] = 0;
            } else if (brushShape == 1 || !constrainedFlags[v]) {
                vertexTensors[v] = eraseShadow[v] = Matrix33();
            }
        }
    });
}

// Rotates every vertex tensor by phi as R·T·Rᵀ.
void TensorField3D::rotateTensorsAboutAxis(double phi)
{
    writeTensors([&] {
        const int b = rotationAxis;
        Matrix33 P;
        // P moves the chosen axis into the third slot, so R2's turn about z becomes a turn about
        // that axis. Tracing the rows: rotationAxis 0 gives P = I, a turn about z; 1 turns about
        // x; 2 turns about y.
        for (int row = 0; row < 3; ++row)
            P.at(row, (b + row) % 3) = 1.0;
        const double c = std::cos(phi), s = std::sin(phi);
        const Matrix33 R2(c, -s, 0, s, c, 0, 0, 0, 1);
        const Matrix33 R = P.transpose() * R2 * P;
        const Matrix33 Rt = R.transpose();
        QuonMath::parallelFor(vertexTensors.size(), [&](int i) {
            Matrix33& T = vertexTensors.values[i];
            T = R * T * Rt;
        });
    });
}

// Sets the boundary from the boundary surface's first principal directions after three
// smoothTensorField passes with weight, as a line field with boundaryNormalValue as the normal
// component at every surface vertex.
void TensorField3D::setBoundaryFromCurvature(double weight)
{
    TriMesh& surface = *mesh->boundarySurface;
    surface.computeCurvatures();
    for (int pass = 0; pass < 3; ++pass)
        surface.smoothTensorField(weight);
    std::vector<Matrix22> lines(surface.vertices.size());
    for (const Vertex* v : surface.vertices) {
        // From the direction's angle a in the tangent plane, [[cos 2a, sin 2a], [sin 2a, −cos 2a]]
        // is traceless and unchanged when the direction flips (a → a + π); a = 0 gives diag(1,
        // −1).
        const double a = std::atan2(v->principalDir1Tangent.y, v->principalDir1Tangent.x);
        lines[v->index] = Matrix22(std::cos(2 * a), std::sin(2 * a), std::sin(2 * a), -std::cos(2 * a));
    }
    applyBoundaryTensors2D(lines, std::vector<double>(surface.vertices.size(), boundaryNormalValue));
}

// Each surface vertex's 2D value (x, y), scaled to unit length, becomes [[x, y], [y, −x]]. Values
// whose length is at or below zeroValue become the zero 2D tensor.
void TensorField3D::setBoundaryFromSurfaceField(const BoundSurfTensorField* surfaceField)
{
    const TriMesh& surface = *surfaceField->mesh;
    std::vector<Matrix22> lines(surface.vertices.size());
    for (const Vertex* v : surface.vertices) {
        QuonMath::Vector2 z = surfaceField->vertexValue[v];
        const double length = z.length();
        z = length > BoundSurfTensorField::zeroValue ? z * (1.0 / length) : QuonMath::Vector2();
        lines[v->index] = Matrix22(z.x, z.y, z.y, -z.x);
    }
    applyBoundaryTensors2D(lines, std::vector<double>(surface.vertices.size(), boundaryNormalValue));
}

// Copies the surface field's painted tensors and constrained flags onto the tet vertices linked to
// surface vertices. On a size mismatch with the boundary surface it reports an error and writes
// nothing.
void TensorField3D::applyRegionElements(const BoundSurfTensorField& surfaceField)
{
    BoundaryTensors painted;
    surfaceField.applyRegionElems(painted);
    // A mesh without a boundary surface counts as size 0.
    const size_t surfaceVertices = mesh->boundarySurface ? mesh->boundarySurface->vertices.size() : 0;
    if (painted.tensors.size() != surfaceVertices) {
        consoleError("region tensors for %zu surface vertices given to a boundary surface of %zu",
                     painted.tensors.size(), surfaceVertices);
        return;
    }
    writeTensors([&] {
        for (const TetVert* v : mesh->vertices) {
            if (const Vertex* s = v->surfaceVertex) {
                vertexTensors[v] = painted.tensors[s->index];
                constrainedFlags[v] = painted.constrained[s->index];
            }
        }
    });
}

// The reverse read: each linked tet vertex's tensor goes to its surface vertex's index. Surface
// vertices with no linked tet vertex stay zero, and a mesh without a boundary surface gives an
// empty vector.
std::vector<Matrix33> TensorField3D::boundaryVertexTensors() const
{
    std::vector<Matrix33> tensors(mesh->boundarySurface ? mesh->boundarySurface->vertices.size() : 0);
    for (const TetVert* v : mesh->vertices)
        if (const Vertex* s = v->surfaceVertex)
            tensors[s->index] = vertexTensors[v];
    return tensors;
}

// Lifts one 2D tensor and one normal value per surface vertex into a 3D tensor in that vertex's
// frame. Each vertex whose result is non-zero becomes constrained; the flags of other vertices are
// left as they were.
void TensorField3D::applyBoundaryTensors2D(const std::vector<Matrix22>& M, const std::vector<double>& normalValue)
{
    const size_t surfaceVertices = mesh->boundarySurface ? mesh->boundarySurface->vertices.size() : 0;
    if (M.size() != surfaceVertices || normalValue.size() != surfaceVertices) {
        consoleError("boundary tensors for %zu surface vertices given to a boundary surface of %zu", M.size(),
                     surfaceVertices);
        return;
    }
    writeTensors([&] {
        for (const TetVert* v : mesh->vertices) {
            const Vertex* s = v->surfaceVertex;
            if (!s)
                continue;
            const Matrix22& m2 = M[s->index];
            const double p = m2.m00, q = m2.m01, r = m2.m11;
            // 2q² + p² + r² is the squared Frobenius norm of the 2×2 block. A near-zero block
            // zeroes the vertex tensor and leaves its flag alone.
            if (2 * q * q + p * p + r * r < zeroNorm) {
                vertexTensors[v] = Matrix33();
                continue;
            }
            const double f = normalValue[s->index];
            // The in-plane block is the 2D tensor minus its mean m and minus f/2, and L33 = f, so
            // the trace is 0. For p = 1, r = −1, f = 1: m = 0 and L = diag(0.5, −1.5, 1).
            const double m = (p + r) / 2, h = f / 2;
            const Matrix33 L(p - m - h, q, 0, q, r - m - h, 0, 0, 0, f);
            const Vector3 &U = s->tangentU, &V = s->tangentV, &N = s->normal;
            // F's columns are U, V, N, so F·L·Fᵀ takes L from frame to world coordinates; this is
            // a rotation when the frame is orthonormal.
            const Matrix33 F(U.x, V.x, N.x, U.y, V.y, N.y, U.z, V.z, N.z);
            const Matrix33 T = F * L * F.transpose();
            vertexTensors[v] = T;
            if (T.frobeniusNorm() > zeroNorm)
                constrainedFlags[v] = 1;
        }
    });
}
