#pragma once
// The discrete field: one tensor per mesh vertex with its analysis, the constraint and freeze
// flags of the design solves, and what is derived from the vertex tensors per tetrahedron and
// per lattice cell. Every edit of the vertex tensors goes through writeTensors (DesignOperations.h).

#include "Fields/GridCell.h"
#include "Fields/TetFieldView.h"
#include "math/GPVector.h"
#include "math/Matrix33.h"
#include "math/Tensor3DInfo.h"
#include "math/Vector3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class Tet;
class TetFace;
class TetMesh;
class TetVert;
struct FieldAnalysers;

struct DiscreteField {
    // The zero field on mesh, every flag clear, the rest positions where the vertices are now.
    explicit DiscreteField(TetMesh* mesh);

    // Not owned; the scene keeps it as long as the field.
    TetMesh* mesh;
    // The mesh, vertexTensors and tetMaxNorm: what the tracers and finders read of the field.
    TetFieldView fieldView() const { return {mesh, vertexTensors, tetMaxNorm}; }

    QuonMath::GPAttribute<TetVert, QuonMath::Matrix33> vertexTensors;
    // Per vertex: the analysis of each vertex tensor, kept current by updateTensorInfos.
    QuonMath::GPAttribute<TetVert, QuonMath::Tensor3DInfo> vertexInfo;
    // Per tet: the largest Frobenius norm of its four vertex tensors.
    QuonMath::GPAttribute<Tet, double> tetMaxNorm;
    // vertexInfo and tetMaxNorm from vertexTensors, on all threads.
    void updateTensorInfos();
    // How many outermost calls of writeTensors have written the vertex tensors: what was derived
    // from them at another count is stale.
    std::uint64_t tensorRevision() const { return tensorWrites; }
    // The vertex tensors without the current curve element.
    QuonMath::GPAttribute<TetVert, QuonMath::Matrix33> baseTensors;
    // Tensors frozen inside the clip region.
    QuonMath::GPAttribute<TetVert, QuonMath::Matrix33> fixedTensors;
    // 1 where the vertex tensor constrains the design solves.
    QuonMath::GPAttribute<TetVert, int> constrainedFlags;
    // 1 where the vertex tensor is frozen.
    QuonMath::GPAttribute<TetVert, int> fixedFlags;
    // The constraint flags that go with baseTensors.
    QuonMath::GPAttribute<TetVert, int> baseConstrainedFlags;
    // Each vertex's position when the field was made.
    QuonMath::GPAttribute<TetVert, QuonMath::Vector3> restPositions;
    // Per vertex: the tensors the eraser removed.
    QuonMath::GPAttribute<TetVert, QuonMath::Matrix33> eraseShadow;

    // regularGrid[i][j][k]: the cell of lattice indices i (x), j (y), k (z); empty without a grid.
    std::vector<std::vector<std::vector<GridCell>>> regularGrid;
    int32_t regularGridSize = 0;
    // The n³ lattice over [−1, 1]³ (n ≥ 2), sampled from the vertex tensors; cells outside the
    // mesh take the data of the nearest inside cell.
    void buildRegularGrid(int n);
    void clipRegularGrid();
    void sampleRegularGrid();
    void clearRegularGrid();
    // Freeze the tensors of the vertices on the kept side of the cut plane (of those constrained).
    void fixTensorsInClipRegion();
    void fixConstrainedTensorsInClipRegion();
    // The tensor of each boundary-surface vertex's vertex, by surface vertex index.
    std::vector<QuonMath::Matrix33> boundaryVertexTensors() const;
    // Keep the regular grid and the tetrahedron frames after an export instead of freeing them.
    bool retainExportData = false;

    // Per tet: the mean vertex tensor at Frobenius norm 1 (zero when it is zero), its analysis.
    QuonMath::GPAttribute<Tet, QuonMath::Matrix33> tetTensors;
    QuonMath::GPAttribute<Tet, QuonMath::Tensor3DInfo> tetInfo;
    // e0, e1, e2 per tet: right-handed, from the major and medium eigenvectors.
    std::array<QuonMath::GPAttribute<Tet, QuonMath::Vector3>, 3> tetEigenvectors;
    // Per face: 12, 342, 45 or 315 for the sign change between the frames of its two tets; −1
    // where the walk did not connect them and on the boundary.
    QuonMath::GPAttribute<TetFace, int32_t> faceTransitionCodes;
    // Per face: the frame axis of a boundary face's tet nearest its normal; 0 for other faces.
    QuonMath::GPAttribute<TetFace, int32_t> boundaryFaceAxis;
    int32_t boundaryFaceCount = 0;
    int32_t boundaryVertexCount = 0;
    // One eigenvector frame per tet, signs aligned across faces by a breadth-first walk, the
    // transition code of every interior face the walk connects and the axis nearest each
    // boundary face's normal.
    void computeTetFrames();
    // Frees the frame, code and axis arrays; tetTensors and tetInfo stay.
    void clearTetFrames();

private:
    friend void writeTensors(DiscreteField& field, FieldAnalysers& analysers, const std::function<void()>& write);
    // How deep the calls of writeTensors are nested.
    int tensorWriteDepth = 0;
    std::uint64_t tensorWrites = 0;
    // The four vertex indices of every tetrahedron and one norm per vertex, so that the
    // per-tetrahedron pass of updateTensorInfos reads two flat arrays instead of the elements.
    std::vector<std::array<int32_t, 4>> tetVertexIndices;
    std::vector<double> vertexNorms;
};

// Writes into out the part of T in the plane of a and b, for F with rows a, b, c (two unit
// tangents and the unit normal): Fᵀ·P·F with P the traceless completion of the in-plane block of
// F·T·Fᵀ.
void projectTensorToTangentPlane(QuonMath::Matrix33& out, const QuonMath::Matrix33& T, const QuonMath::Vector3& a,
                                 const QuonMath::Vector3& b, const QuonMath::Vector3& c);

// The indices of v's components in ascending order of value; ties keep the order 2, 1, 0.
void sortOrder3(const QuonMath::Vector3& v, int out[3]);
