#include "FieldFixtures.h"
#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ReferenceTetRecords.h"
#include "neutral_tracer/ModeBoundaryPathChecks.h"
#include "neutral_tracer/ModeMeshFixture.h"

// The complex-boundary path on the field's tetrahedron of the default linear field.
TEST_F(FieldOnCube, ModeBoundaryPathOfTheDefaultFieldLiesOnTheSurface)
{
    {
        ConsoleCapture quiet;
        loadDefaultLinearField(*field);
    }
    const NeutralTetInput tet = referenceNeutralTet(*field, *field);
    const mode_mesh::ModeMesh mesh = mode_mesh::singleTet(tet.points, tet.coeffs);
    for (int variant : {0, 1, 3})
        for (double m : {-0.9, -0.5, 0.5, 0.9}) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << ", mode " << m);
            const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 36, variant, m, false, false);
            EXPECT_TRUE(tracer.problematic_tets.empty());
            // The path keeps the vertices of its triangles only, and variant 3 makes none.
            EXPECT_EQ(mode_path::checkBoundaryPath(tracer) > 0, variant != 3);
            EXPECT_EQ(tracer.mode_triangles.empty(), variant == 3);
        }
}
