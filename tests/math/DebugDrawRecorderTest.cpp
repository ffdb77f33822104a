/*
 * Tests a recorder that keeps one vertex list per draw mode (points, lines, triangles), each
 * vertex paired with the colour current when it was added, and the free debugDraw functions that
 * drive one shared recorder. A colour is chosen by palette index and a mode by number. With an
 * unknown mode, addVertex returns false and records nothing. Clearing the shared recorder empties
 * the lists but keeps the colour and mode.
 */
#include "math/DebugDrawRecorder.h"

#include <gtest/gtest.h>

using QuonMath::Vector3;
using Color = DebugDrawRecorder::Color;

TEST(DebugDrawRecorder, LinesTakeTheCurrentPaletteColour)
{
    DebugDrawRecorder recorder;
    recorder.setColor(3);
    recorder.setMode(DebugDrawRecorder::Lines);
    recorder.addVertex({0, 0, 0});
    recorder.addVertex({1, 2, 3});
    ASSERT_EQ(recorder.vertices(DebugDrawRecorder::Lines).size(), 2u);
    EXPECT_EQ(recorder.vertices(DebugDrawRecorder::Lines)[1].y, 2.0);
    EXPECT_EQ(recorder.colors(DebugDrawRecorder::Lines), (std::vector<Color>(2, Color{1, 0, 0, 1})));
    EXPECT_TRUE(recorder.vertices(DebugDrawRecorder::Points).empty());
}

TEST(DebugDrawRecorder, UnknownModeRecordsNothing)
{
    DebugDrawRecorder recorder;
    recorder.setMode(5);
    EXPECT_FALSE(recorder.addVertex({1, 1, 1}));
    for (auto mode : {DebugDrawRecorder::Points, DebugDrawRecorder::Lines, DebugDrawRecorder::Triangles})
        EXPECT_TRUE(recorder.vertices(mode).empty());
}

TEST(DebugDrawRecorder, ClearKeepsColourAndMode)
{
    // The shared recorder outlives each test, so it is cleared first and last to leave no vertices
    // behind for other tests.
    debugDrawClear();
    debugDrawSetColor(7);
    debugDrawSetMode(DebugDrawRecorder::Triangles);
    debugDrawAddPoint(1, 0, 0);
    debugDrawClear();
    const DebugDrawRecorder& recorder = debugDrawRecorder();
    EXPECT_TRUE(recorder.vertices(DebugDrawRecorder::Triangles).empty());
    EXPECT_EQ(recorder.mode(), DebugDrawRecorder::Triangles);
    EXPECT_EQ(recorder.color(), (Color{0, 0, 1, 1}));
    debugDrawAddPoint(0, 1, 0);
    EXPECT_EQ(recorder.vertices(DebugDrawRecorder::Triangles).size(), 1u);
    debugDrawClear();
}

TEST(DebugDrawRecorder, StartsGreyInPointMode)
{
    const DebugDrawRecorder recorder;
    EXPECT_EQ(recorder.color(), (Color{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(recorder.mode(), DebugDrawRecorder::Points);
}
