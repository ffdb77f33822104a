#include "Fields/DegenCurveTreeFinder.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetMesh.h"

namespace {
constexpr int bernsteinDegree = 3;

// One null slot per element of every level.
template <class Slot, class Record>
std::vector<std::vector<Slot*>> tablesFor(const std::vector<std::vector<Record*>>& levels)
{
    std::vector<std::vector<Slot*>> tables(levels.size());
    for (size_t level = 0; level < levels.size(); ++level)
        tables[level].assign(levels[level].size(), nullptr);
    return tables;
}
} // namespace

DegenCurveTreeFinder::DegenCurveTreeFinder(TensorField3D* field)
    : field(field), mesh(field->mesh), subdivision(sharedDegenSubdivision()), maxLevel(degenSubdivisionLevels),
      basis(std::make_unique<QuonMath::BernsteinBasis>(bernsteinDegree, 3)), tetTrees(field->mesh->tets.size()),
      subTetNodes(tablesFor<DegenTetTreeNode>(subdivision->tetrahedra)),
      subOctNodes(tablesFor<DegenTetTreeNode>(subdivision->octahedra)),
      subFaceRecords(tablesFor<DegenTreeFace>(subdivision->faces))
{
}
