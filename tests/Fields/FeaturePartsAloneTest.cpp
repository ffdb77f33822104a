// The surface parts built from a basis and a reference tetrahedron alone, and the degenerate curves
// and the invariant iso-surfaces from a mesh and its vertex tensors alone: no field, no scene, no GL.
#include "DegenerateFieldFixtures.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/PanelTextValues.h"
#include "Fields/ReferenceTet.h"
#include "support/DefaultLinearField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Barycentric coordinates of p in the reference tetrahedron all at least −1e-9.
bool insideTet(const ReferenceTet& tet, const Vector3& p)
{
    const Eigen::Vector4d bary = tet.tetCornerTransform * Eigen::Vector4d(p.x, p.y, p.z, 1.0);
    return bary.minCoeff() >= -1e-9;
}

// The fields: the one the program loads and one with coefficients from {0, ±0.5, ±1}. (The basis's
// own default has linearly dependent corner tensors: no mode surface inside.)
std::vector<QuonMath::LinearCoefficients> fields()
{
    return {defaultLinearCoefficients,
            {{1.0, 0.5, 0.0, -0.5, 0.0, 0.0, -1.0, 0.5, 0.0, 1.0, 0.5, 0.0, -1.0, 1.0, 0.0, 0.5, 0.0, 0.0, 1.0, -0.5}}};
}

} // namespace

TEST(FeatureParts, ReferenceTetStartsRegularWithItsTransformAndSurface)
{
    const ReferenceTet tet;
    ASSERT_EQ(tet.tetSurface.vertices.size(), 4u);
    ASSERT_EQ(tet.tetSurface.triangles.size(), 4u);
    for (int c = 0; c < 4; ++c) {
        const Vector3 corner(tet.tetCornerPoints(0, c), tet.tetCornerPoints(1, c), tet.tetCornerPoints(2, c));
        // A corner of the cube [−1, 1]³, on the surface, with barycentric coordinates e_c.
        EXPECT_DOUBLE_EQ(std::abs(corner.x) + std::abs(corner.y) + std::abs(corner.z), 3.0) << c;
        EXPECT_EQ(tet.tetSurface.vertices[c]->position, corner) << c;
        const Eigen::Vector4d bary = tet.tetCornerTransform * Eigen::Vector4d(corner.x, corner.y, corner.z, 1.0);
        EXPECT_TRUE(bary.isApprox(Eigen::Vector4d::Unit(c), 1e-12)) << c;
        for (int d = 0; d < c; ++d)
            EXPECT_NEAR((tet.tetCornerPoints.col(c) - tet.tetCornerPoints.col(d)).norm(), std::sqrt(8.0), 1e-12);
    }
}

// Every vertex of the mode surface inside the tetrahedron has the mode up to sign (the surface is
// where the tensor is a multiple of one of that mode, of either sign); every vertex of the
// parameterised neutral surface and every clip end point a zero middle eigenvalue.
TEST(FeatureParts, SurfacesFromABasisAndAReferenceTetAlone)
{
    const ReferenceTet tet;
    PanelTextValues panelText;
    panelText.neutralSphereText = [] { return std::string("3"); };
    const std::vector<QuonMath::LinearCoefficients> cases = fields();
    for (size_t field = 0; field < cases.size(); ++field) {
        const QuonMath::LinearCoefficients& coeffs = cases[field];
        LinearFieldBasis basis;
        basis.linCoeffs = coeffs;
        for (const double mode : {0.5, -0.3}) {
            ModeSurfaceState mode_surface;
            mode_surface.modeValue = mode;
            mode_surface.buildModeSurface(modeSurfaceInput(mode_surface, basis, tet, panelText), true);
            ASSERT_NE(mode_surface.mode_surface_tracer, nullptr) << mode;
            ASSERT_NE(mode_surface.modeSurfaceMesh, nullptr) << mode;
            int inside = 0;
            const ModeSurfaceTracer& tracer = *mode_surface.mode_surface_tracer;
            std::set<int> used;
            for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
                used.insert(t.vertices.begin(), t.vertices.end());
            for (const int i : used) {
                const ModeSurfaceVertex& v = tracer.triangle_vertices()[i];
                if (!insideTet(tet, v.position))
                    continue;
                ++inside;
                const Matrix33 T = coeffs.at(v.position);
                // 3·√6·|det T| = |mode|·|T|³, which holds also where the surface meets T = 0.
                const double cube = std::pow(T.frobeniusNorm(), 3);
                EXPECT_NEAR(3.0 * std::sqrt(6.0) * std::abs(T.determinant()), std::abs(mode) * cube, 1e-6 * cube)
                    << mode << " field " << field << " vertex " << i;
            }
            EXPECT_GT(inside, 10) << mode;
        }

        NeutralSurfaceState neutral;
        neutral.buildNeutralParamSurface(neutralSurfaceInput(neutral, basis, tet, panelText), true);
        neutral.buildNeutralSurface(neutralSurfaceInput(neutral, basis, tet, panelText));
        ASSERT_NE(neutral.neutralParamSurfaceMesh, nullptr);
        ASSERT_NE(neutral.neutral_surface_param_tracer, nullptr);
        ASSERT_NE(neutral.neutralTracer, nullptr);
        std::vector<Vector3> points = neutral.allClipSingVerts;
        int inside = 0;
        for (const NeutralParamVertex& v : neutral.neutral_surface_param_tracer->neutral_verts)
            if (insideTet(tet, v.pos)) {
                points.push_back(v.pos);
                ++inside;
            }
        EXPECT_GT(inside, 10);
        for (const Vector3& p : points) {
            Vector3 eigenvalues;
            Matrix33 vectors;
            const Matrix33 T = coeffs.at(p);
            T.symmetricEigen(eigenvalues, vectors);
            EXPECT_NEAR(eigenvalues.y, 0.0, 1e-6 * (1.0 + T.frobeniusNorm()));
        }
    }
}

// The degenerate curves traced from a mesh and tensors alone: once per tensor revision, again
// after a clear, and never a stale result shown as current.
TEST(FeatureParts, DegenerateCurvesTraceOncePerTensorRevision)
{
    const std::unique_ptr<TetMesh> mesh = builtCubeMesh(3);
    QuonMath::GPAttribute<TetVert, Matrix33> tensors;
    QuonMath::GPAttribute<Tet, double> tetMaxNorm;
    auto sample = [&](const TensorOfPoint& tensorAt) {
        tensors.init(mesh->vertices, Matrix33());
        for (TetVert* v : mesh->vertices)
            tensors[v] = tensorAt(v->position);
        tetMaxNorm.init(mesh->tets, 0.0);
        for (Tet* t : mesh->tets)
            for (const TetVert* v : t->vertices)
                tetMaxNorm[t] = std::max(tetMaxNorm[t], tensors[v].frobeniusNorm());
    };
    const TetFieldView view{mesh.get(), tensors, tetMaxNorm};
    // Every curve point on the line of LF2, the one curve's points spanning the cube.
    auto onLF2Line = [](const DegenCurveTracer& tracer) {
        if (tracer.curves.size() != 1u)
            return false;
        const DegenerateCurve* curve = tracer.curves[0];
        int k = 0;
        for (const DegeneratePoint* p = curve->head; p && k < curve->count; p = p->next, ++k)
            if ((p->position - lf2Line(p->position.z)).length() > 1e-3)
                return false;
        return k >= 20;
    };

    // A part without a tracer yet is cleared and measured without one.
    DegenerateCurvesState curves;
    curves.clearDegenerateCurves();
    curves.colorDegenerateCurvesByValue();
    EXPECT_EQ(curves.maxDegeneratePointNorm(), 0.0);
    EXPECT_TRUE(curves.degenerateCurvesStale);
    sample(lf2Tensor);
    ConsoleCapture quiet;
    curves.ensureDegenerateCurves({view, 1});
    ASSERT_NE(curves.degenCurveTracer, nullptr);
    EXPECT_FALSE(curves.degenerateCurvesStale);
    EXPECT_TRUE(onLF2Line(*curves.degenCurveTracer));
    // The classified points carry their tensors.
    EXPECT_GT(curves.maxDegeneratePointNorm(), 0.0);

    // New tensors under the same revision are not traced; under a new one they are (no curve).
    sample(spreadTensor);
    const DegenCurveTracer* tracer = curves.degenCurveTracer.get();
    curves.ensureDegenerateCurves({view, 1});
    EXPECT_TRUE(onLF2Line(*curves.degenCurveTracer));
    curves.ensureDegenerateCurves({view, 2});
    EXPECT_TRUE(curves.degenCurveTracer->curves.empty());
    EXPECT_EQ(curves.degenCurveTracer.get(), tracer);

    // A clear empties the curves and makes the next ensure trace, at the same revision too.
    sample(lf2Tensor);
    curves.ensureDegenerateCurves({view, 3});
    ASSERT_TRUE(onLF2Line(*curves.degenCurveTracer));
    curves.clearDegenerateCurves();
    EXPECT_TRUE(curves.degenerateCurvesStale);
    EXPECT_TRUE(curves.degenCurveTracer->curves.empty());
    EXPECT_TRUE(curves.degenCurveTracer->points.empty());
    curves.ensureDegenerateCurves({view, 3});
    EXPECT_TRUE(onLF2Line(*curves.degenCurveTracer));
}

// Each invariant's surface cuts exactly the tetrahedra whose corner values lie on both sides of its
// level, for the program's field and one with coefficients from {0, ±0.5, ±1}, sampled at the
// vertices of a cube mesh.
TEST(FeatureParts, InvariantIsoSurfacesFromAMeshAndItsTensorsAlone)
{
    const std::unique_ptr<TetMesh> mesh = builtCubeMesh(4);
    QuonMath::GPAttribute<TetVert, Matrix33> tensors;
    QuonMath::GPAttribute<Tet, double> tetMaxNorm;
    tensors.init(mesh->vertices, Matrix33());
    tetMaxNorm.init(mesh->tets, 0.0);
    const TetFieldView view{mesh.get(), tensors, tetMaxNorm};
    struct Case {
        const char* name;
        void (InvariantIsoSurfaces::*extract)(const InvariantIsoSurfacesInput&);
        bool norm;
        double (*value)(const Matrix33&, double mode);
    };
    const Case cases[] = {
        {"squared norm", &InvariantIsoSurfaces::extractNormIsoSurface, true,
         [](const Matrix33& T, double) { return std::pow(T.frobeniusNorm(), 2); }},
        {"determinant", &InvariantIsoSurfaces::extractDetIsoSurface, false,
         [](const Matrix33& T, double) { return T.determinant(); }},
        {"mode", &InvariantIsoSurfaces::extractModeIsoSurface, false,
         [](const Matrix33& T, double mode) { return tensorMode(T.determinant(), T.frobeniusNorm()) - mode; }},
    };
    std::uint64_t revision = 0;
    for (const QuonMath::LinearCoefficients& coeffs : fields()) {
        for (TetVert* v : mesh->vertices)
            tensors[v] = coeffs.at(v->position);
        ++revision;
        InvariantIsoSurfacesInput input{view, revision, coeffs, 0.3, 0.05, 1.5};
        InvariantIsoSurfaces surfaces;
        for (const Case& c : cases) {
            (surfaces.*c.extract)(input);
            const IsoSurface& surface = c.norm ? surfaces.normIsoSurface : surfaces.isoSurface;
            const double level = c.norm ? input.normIsoLevel : input.invariantIsoLevel;
            std::set<const Tet*> expected, cut;
            for (const Tet* t : mesh->tets) {
                double low = HUGE_VAL, high = -HUGE_VAL;
                for (const TetVert* v : t->vertices) {
                    low = std::min(low, c.value(tensors[v], input.modeValue));
                    high = std::max(high, c.value(tensors[v], input.modeValue));
                }
                if (low < level && high > level)
                    expected.insert(t);
            }
            for (const IsoTriangle& triangle : surface.triangles)
                cut.insert(triangle.tet);
            EXPECT_FALSE(expected.empty()) << c.name;
            EXPECT_EQ(cut, expected) << c.name;
        }
    }
}
