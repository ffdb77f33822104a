/*
 * Samples the three polynomials in the field's gradCrossPolys at every mesh vertex and cuts one
 * iso-surface from each, with one flat colour per surface. The constructor prepares the refined
 * subdivision, the cubic Bernstein bases and one evaluator per level, sizes the per-vertex values
 * to the mesh and runs update once. combineMode and combineWeight, which update reads, choose
 * between three separate surfaces and a first surface made from the first polynomial plus a
 * weighted third.
 */
#include "Fields/PolyIsoSurfaces.h"

#include "Fields/TensorField3D.h"
#include "math/ParallelPass.h"

using QuonMath::BernsteinBasis;
using QuonMath::Vector3;

PolyIsoSurfaces::PolyIsoSurfaces(TensorField3D* field) : mesh(field->mesh), field(field)
{
    subdivision = std::make_unique<TetOctSubdivision>();
    for (int level = 1; level < levelCount; ++level)
        subdivision->refine();
    for (int d = 0; d < 3; ++d)
        bases[d] = std::make_unique<BernsteinBasis>(3, d + 1);
    for (auto& evaluator : evaluators)
        evaluator = std::make_unique<BernsteinTetEvaluator>(bases[0].get(), bases[1].get(), bases[2].get());
    for (auto& surface : surfaces)
        surface = std::make_unique<IsoSurface>(mesh);
    for (auto& v : values)
        v.init(mesh->vertices, 0.0);
    combineMode = 0;
    update();
    combineWeight = 1.0;
    for (auto& c : coefficients)
        c.assign(static_cast<size_t>(bases[2]->count), 0.0);
}

void PolyIsoSurfaces::update()
{
    const auto& p = field->gradCrossPolys;
    // Each iteration writes only slot i of the value arrays.
    QuonMath::parallelFor(mesh->vertices.size(), [&](size_t i) {
        const Vector3& x = mesh->vertices[static_cast<int>(i)]->position;
        const std::vector<double> at = {x.x, x.y, x.z};
        // In mode 1, values[2] keeps its old samples, and the third surface is not extracted
        // below.
        if (combineMode == 0) {
            values[0].values[i] = p[0].evaluate(at);
            values[1].values[i] = p[1].evaluate(at);
            values[2].values[i] = p[2].evaluate(at);
        } else if (combineMode == 1) {
            values[0].values[i] = combineWeight * p[2].evaluate(at) + p[0].evaluate(at);
            values[1].values[i] = p[1].evaluate(at);
        }
    });
    // All three surfaces are cleared first, so in mode 1 the unextracted third surface stays empty
    // instead of showing old triangles.
    for (auto& surface : surfaces)
        surface->triangles.clear();
    const auto extract = [this](int k, double level, const Vector3& color) {
        surfaces[k]->extract(level, values[k], nullptr);
        // Every vertex colour of every triangle is overwritten, so each surface is drawn in a
        // single colour.
        for (IsoTriangle& t : surfaces[k]->triangles)
            for (Vector3& c : t.colors)
                c = color;
    };
    extract(0, 0.2, Vector3(1, 1, 0));
    extract(1, 0.0, Vector3(0, 1, 1));
    if (combineMode == 0)
        extract(2, 0.2, Vector3(1, 0, 1));
}
