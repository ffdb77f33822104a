#include "Fields/DegenCurveTracer.h"

#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetMesh.h"

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// Cubic Bernstein bases of the face search.
constexpr int bernsteinDegree = 3;

bool isVertexAt(const SubVertex* v, const Vector3& p)
{
    return v->position == p;
}

// The level-0 face whose three vertices are exactly the given points, in any order.
SubFace* findRootFace(const TetOctSubdivision& subdivision, const Vector3 (&corners)[3])
{
    for (SubFace* f : subdivision.faces.front()) {
        int matched = 0;
        for (const Vector3& c : corners)
            for (const SubVertex* v : f->vertices)
                matched += isVertexAt(v, c);
        if (matched == 3)
            return f;
    }
    return nullptr;
}
} // namespace

std::shared_ptr<TetOctSubdivision> sharedDegenSubdivision()
{
    static const std::shared_ptr<TetOctSubdivision> shared = [] {
        auto subdivision = std::make_shared<TetOctSubdivision>();
        for (int i = 0; i < degenSubdivisionLevels; ++i)
            subdivision->refine();
        return subdivision;
    }();
    return shared;
}

DegenCurveTracer::DegenCurveTracer(TensorField3D* field)
    : faceLists(field->mesh->faces, {}), tetLists(field->mesh->tets, {}), mesh(field->mesh), field(field),
      streamlineTracer(std::make_unique<HyperstreamlineTracer>(field)),
      edgeBasis(std::make_unique<QuonMath::BernsteinBasis>(bernsteinDegree, 1)),
      triangleBasis(std::make_unique<QuonMath::BernsteinBasis>(bernsteinDegree, 2)),
      subdivision(sharedDegenSubdivision())
{
    points.trackIndex = true;
    streamlines.trackIndex = true;
    localField.fill(Matrix33::identity());
    rootTriangle = findRootFace(*subdivision, {Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0)});
}

DegenCurveTracer::~DegenCurveTracer()
{
    points.deleteAll();
    curves.deleteAll();
    deleteAllHyperstreamlines(streamlines);
}
