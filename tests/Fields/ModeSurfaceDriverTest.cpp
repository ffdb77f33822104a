#include "FieldFixtures.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeSurfaceDrivers.h"

#include "support/DefaultLinearField.h"

#include <random>
#include <set>
#include <string>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

class ModeSurfaceDriver : public FieldOnCube {
protected:
    void SetUp() override
    {
        FieldOnCube::SetUp();
        field->linCoeffs = defaultLinearCoefficients;
    }
};

} // namespace

TEST(SphereLevel, IsClampedToZeroToSevenWithOneConsoleLine)
{
    struct Case {
        const char* text;
        int level;
        bool reported;
    };
    for (const Case& c : {Case{"4", 4, false}, Case{"7.9", 7, false}, Case{"-0.5", 0, false}, Case{"abc", 0, false},
                          Case{"8", 7, true}, Case{"40", 7, true}, Case{"-1", 0, true}, Case{"-30", 0, true}}) {
        PanelTextValues panel;
        const std::string text = c.text;
        panel.neutralSphereText = [text] { return text; };
        ConsoleCapture console;
        EXPECT_EQ(panel.neutralSphereLevel(), c.level) << c.text;
        EXPECT_EQ(console.lines().size(), c.reported ? 1u : 0u) << c.text;
    }
}

TEST_F(ModeSurfaceDriver, BuildsFromTheReferenceTetWithTheSphereSamplingAndClampedModes)
{
    field->showTwoModeSurfacesAll = true;
    struct Case {
        double mode;
        double used;
    };
    for (const Case& c : {Case{1.0, 0.9999}, Case{-1.5, -0.9999}, Case{0.5, 0.5}}) {
        field->modeValue = c.mode;
        field->releaseModeSurfaceTracers();
        field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
        ASSERT_NE(field->mode_surface_tracer, nullptr) << c.mode;
        ASSERT_NE(field->modeTracer2, nullptr) << c.mode;
        EXPECT_EQ(field->mode_surface_tracer->mode_value, c.used);
        EXPECT_EQ(field->modeTracer2->mode_value, -c.used);
        // Sphere text "4": L = 36.
        EXPECT_EQ(field->mode_surface_tracer->grid_samples_u, 36);
        // "Use Quad Mesh" is on at set-up: the interior from the direction grid.
        EXPECT_EQ(field->mode_surface_tracer->boundary_variant, 0);
    }
    // The records are the reference tetrahedron with the field at its corners.
    ASSERT_EQ(field->tracerVertexRecords.size(), 4u);
    ASSERT_EQ(field->tracerFaceRecords.size(), 4u);
    ASSERT_EQ(field->tracerTetRecords.size(), 1u);
    for (int c = 0; c < 4; ++c) {
        const MeshVertexRecord& v = field->tracerVertexRecords[c];
        EXPECT_EQ(v.position,
                  Vector3(field->tetCornerPoints(0, c), field->tetCornerPoints(1, c), field->tetCornerPoints(2, c)));
        const Matrix33 T = field->linCoeffs.at(v.position);
        EXPECT_NEAR(v.coeffs(0), T.m00, 1e-12);
        EXPECT_NEAR(v.coeffs(4), T.m12, 1e-12);
        // Face c leaves out corner c.
        for (int k : field->tracerFaceRecords[c].vertices)
            EXPECT_NE(k, c);
    }

    // An existing tracer is kept; without a two-surface switch no second one is made.
    const ModeSurfaceTracer* first = field->mode_surface_tracer.get();
    field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
    EXPECT_EQ(field->mode_surface_tracer.get(), first);
    field->showTwoModeSurfacesAll = false;
    field->releaseModeSurfaceTracers();
    field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
    EXPECT_NE(field->mode_surface_tracer, nullptr);
    EXPECT_EQ(field->modeTracer2, nullptr);
}

// Coincident eigenvalues of the tetrahedron's normal tensor make the boundary path throw: the
// driver logs the text, leaves the pointer null, and the next build tries again.
TEST_F(ModeSurfaceDriver, AThrowingTracerLeavesThePointerNullAndLogsItsText)
{
    // T11 = −T00 everywhere: the normal tensor is diag(1, 1, −2).
    for (int k = 0; k < 4; ++k)
        field->linCoeffs(3, k) = -field->linCoeffs(0, k);
    field->modeValue = 0.5;
    {
        ConsoleCapture console;
        field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), true);
        EXPECT_EQ(field->mode_surface_tracer, nullptr);
        EXPECT_EQ(field->modeSurfaceMesh, nullptr);
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_NE(console.lines()[0].find("eigenvalues of the normal tensor coincide"), std::string::npos);
    }
    field->linCoeffs = defaultLinearCoefficients;
    field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
    EXPECT_NE(field->mode_surface_tracer, nullptr);
}

TEST_F(ModeSurfaceDriver, RefreshReleasesTheTracers)
{
    // Nothing to release.
    refreshVisualizations(*field);
    EXPECT_EQ(field->mode_surface_tracer, nullptr);

    field->showTwoModeSurfacesInTet = true;
    field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
    ASSERT_NE(field->mode_surface_tracer, nullptr);
    ASSERT_NE(field->modeTracer2, nullptr);
    field->showTwoModeSurfacesInTet = false;
    refreshVisualizations(*field);
    EXPECT_EQ(field->mode_surface_tracer, nullptr);
    EXPECT_EQ(field->modeTracer2, nullptr);
}

// The analysis leaves the mode surface to the draws that show it, also with its displays on; a
// tracer built before it is released, so no draw shows the surface of the field before.
TEST_F(ModeSurfaceDriver, AnalysisLeavesTheSurfaceToTheDraws)
{
    ConsoleCapture quiet;
    field->showComplexBoundaries = field->showQuadVertices = field->showMesQuadMesh = true;
    field->showInfiniteDualVerts = true;
    field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
    ASSERT_NE(field->mode_surface_tracer, nullptr);
    analyzeLinearField(*field);
    EXPECT_EQ(field->mode_surface_tracer, nullptr);
}

// On both paths the mesh is the tracer's triangles over the vertex list they index, which holds
// exactly the vertices the triangles use.
TEST_F(ModeSurfaceDriver, MeshMatchesTheRecords)
{
    ConsoleCapture quiet;
    for (const bool trace : {false, true}) {
        field->showModeSurfaceInTet = trace;
        field->useLevelsetsQuadMesh = !trace;
        field->modeValue = 0.5;
        field->releaseModeSurfaceTracers();
        field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), true);
        ASSERT_NE(field->mode_surface_tracer, nullptr) << trace;
        ASSERT_NE(field->modeSurfaceMesh, nullptr) << trace;
        const ModeSurfaceTracer& tracer = *field->mode_surface_tracer;
        const std::vector<ModeSurfaceVertex>& records = tracer.triangle_vertices();
        const TriMesh& mesh = *field->modeSurfaceMesh;
        ASSERT_FALSE(tracer.mode_triangles.empty()) << trace;
        ASSERT_EQ(mesh.triangles.size(), tracer.mode_triangles.size()) << trace;
        std::set<int> used;
        for (size_t i = 0; i < tracer.mode_triangles.size(); ++i)
            for (int v : tracer.mode_triangles[i].vertices) {
                used.insert(v);
                bool found = false;
                for (const Vertex* corner : mesh.triangles[i]->vertices)
                    found = found || corner->position == records[v].position;
                EXPECT_TRUE(found) << trace << " triangle " << i;
            }
        EXPECT_EQ(mesh.vertices.size(), used.size()) << trace;
        EXPECT_EQ(records.size(), used.size()) << trace;
    }
}

// The driver counts each tetrahedron still wrong once. A field whose traced tetrahedron has no
// pole outside its patch: the tracer names it (made on a subdivision, whose finest is 0.51 % off
// the surface here) and the driver counts it. A sparse field whose four face passes fail: the tracer
// lists its tetrahedron once per face and redoes the patch right, and the driver says nothing.
TEST_F(ModeSurfaceDriver, ProblematicTetrahedraAreCountedInOneLineWhenStillWrong)
{
    // Coefficients uniform in [−1, 1] from seed 301, found by a search over seeds.
    std::mt19937 random(301);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    QuonMath::LinearCoefficients noPole;
    for (double& c : noPole)
        c = unit(random);
    struct Case {
        const char* name;
        QuonMath::LinearCoefficients coefficients;
        std::vector<int> problematic;
        const char* stdoutText;
        std::vector<std::string> console;
    };
    const Case cases[] = {
        {"no pole", noPole, {0}, "no pole outside the surface patch",
         {"Mode surface: off the surface by more than 0.5 % of the tetrahedron's size even on 48 steps in tets 0",
          "There are problematic tets 1"}},
        {"redone right",
         {{1, 0, -1, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1, -1, -0.5, 0, 0, 0, 0}},
         {0, 0, 0, 0},
         "[Error] face: 3, tet: 0,- (0,-)while finding face intersections:tracing too short",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->linCoeffs = c.coefficients;
        field->showModeSurfaceInTet = true;
        field->modeValue = 0.5;
        field->releaseModeSurfaceTracers();
        ConsoleCapture console;
        testing::internal::CaptureStdout();
        field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(field->mode_surface_tracer, nullptr);
        EXPECT_EQ(field->mode_surface_tracer->problematic_tets, c.problematic);
        EXPECT_EQ(field->mode_surface_tracer->subdivided_tets, std::vector<int>{0});
        EXPECT_EQ(console.lines(), c.console);
        EXPECT_NE(out.find(c.stdoutText), std::string::npos) << out;
    }
}
