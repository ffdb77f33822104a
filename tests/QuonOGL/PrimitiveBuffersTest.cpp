#include "GLReadback.h"
#include "QuonOGL/src/PrimitiveBuffers.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int positionSlot = 0, normalSlot = 1, texCoordSlot = 3;

// The centre pixel of the cube drawn unlit, turned so that the face looks at the viewer.
Pixel cubeFaceColor(const GLTestContext& context, const OGLVertexBuffer& cube, float angle, float x, float y)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -3, 3);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(angle, x, y, 0);
    cube.draw();
    glDisable(GL_DEPTH_TEST);
    return pixelAt(context.readPixels(), context.width(), context.width() / 2, context.height() / 2);
}

// Red faces on ±x, green on ±y, blue on ±z: each axis in turn is rotated to face the viewer.
void expectCubeColours(const GLTestContext& context, const OGLVertexBuffer& cube)
{
    EXPECT_EQ(cubeFaceColor(context, cube, -90, 0, 1), (Pixel{255, 0, 0, 255})); // +x
    EXPECT_EQ(cubeFaceColor(context, cube, 90, 1, 0), (Pixel{0, 255, 0, 255}));  // +y
    EXPECT_EQ(cubeFaceColor(context, cube, 0, 1, 0), (Pixel{0, 0, 255, 255}));   // +z
    EXPECT_EQ(cubeFaceColor(context, cube, 90, 0, 1), (Pixel{255, 0, 0, 255}));  // −x
}

} // namespace

class PrimitiveBuffersTest : public GLTest {};

TEST_F(PrimitiveBuffersTest, ShapesHaveTheirVertexCounts)
{
    const PrimitiveBuffers shapes;
    EXPECT_EQ(shapes.primCylinder->vertexCount(), 60);
    EXPECT_EQ(shapes.primCone->vertexCount(), 30);
    EXPECT_EQ(shapes.primSphere->vertexCount(), 800);
    EXPECT_EQ(shapes.primCube->vertexCount(), 24);
}

TEST_F(PrimitiveBuffersTest, SphereVerticesAreUnitNormalsReachingBothPoles)
{
    const PrimitiveBuffers shapes;
    const std::vector<float> positions = readSlot(*shapes.primSphere, positionSlot, 3);
    const std::vector<float> normals = readSlot(*shapes.primSphere, normalSlot, 3);
    float lowest = 0, highest = 0;
    for (size_t v = 0; v < positions.size(); v += 3) {
        const float x = positions[v], y = positions[v + 1], z = positions[v + 2];
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0f, 1e-6f) << "vertex " << v / 3;
        EXPECT_EQ(normals[v], x);
        EXPECT_EQ(normals[v + 1], y);
        EXPECT_EQ(normals[v + 2], z);
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    EXPECT_FLOAT_EQ(lowest, -1.0f);
    EXPECT_FLOAT_EQ(highest, 1.0f);
}

TEST_F(PrimitiveBuffersTest, CylinderTextureRunsAroundAndAlong)
{
    const PrimitiveBuffers shapes;
    const std::vector<float> positions = readSlot(*shapes.primCylinder, positionSlot, 3);
    const std::vector<float> texCoords = readSlot(*shapes.primCylinder, texCoordSlot, 3);
    float lowestS = 1, highestS = 0;
    for (size_t v = 0; v < positions.size(); v += 3) {
        // t marks the end: 0 at x = 0, 1 at x = 1; every vertex lies on the radius 0.5.
        EXPECT_EQ(texCoords[v + 1], positions[v]);
        EXPECT_NEAR(std::hypot(positions[v + 1], positions[v + 2]), 0.5f, 1e-6f);
        lowestS = std::min(lowestS, texCoords[v]);
        highestS = std::max(highestS, texCoords[v]);
    }
    EXPECT_EQ(lowestS, 0.0f);
    EXPECT_FLOAT_EQ(highestS, 1.0f);
}

TEST_F(PrimitiveBuffersTest, EachContextDrawsItsOwnShapes)
{
    // Two canvases, each with its own context and its own set of shapes; contexts share nothing.
    GLTestContext second(viewportSize, viewportSize);
    ASSERT_TRUE(second.isValid()) << second.reason();
    auto secondShapes = std::make_unique<PrimitiveBuffers>();
    context->makeCurrent();
    const PrimitiveBuffers firstShapes;
    expectCubeColours(*context, *firstShapes.primCube);

    second.makeCurrent();
    expectCubeColours(second, *secondShapes->primCube);
    // Releasing the second set in its own context leaves the first context's shapes intact.
    secondShapes.reset();
    context->makeCurrent();
    expectCubeColours(*context, *firstShapes.primCube);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
