/*
 * Tests three parts of the arrangement code: normalize, which centres the items on their bounding
 * box and scales them into the unit sphere; clipToTetMesh, which marks items outside the mesh's
 * box or behind its cut plane as hidden; and readDiscrElemFile, which resolves a scene file's
 * names against the scene's folder. Each normalize case is a per-type list of translations, traced
 * through to the expected centre, radius, positions and scale.
 */
#include "OpenGL/Arrangement.h"
#include "FileIO/ArrangementFormats.h"
#include "ShapeObjects/TetMesh.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using QuonMath::Vector3;

namespace {

// Column-major 4x4 matrix: identity, with the offset in entries 12, 13 and 14.
std::array<float, 16> translation(float x, float y, float z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

} // namespace

TEST(Arrangement, NormalizeFitsTheItemsIntoTheUnitSphere)
{
    TetMesh mesh;
    struct Case {
        const char* name;
        std::vector<std::vector<Vector3>> translations;
        Vector3 center;
        double radius;
        std::vector<Vector3> positions;
        double scale;
    };
    const Case cases[] = {
        {"two of type 0", {{{0, 0, 0}, {2, 0, 0}}}, {1, 0, 0}, 1, {{-1, 0, 0}, {1, 0, 0}}, 1},
        // One item has no extent: radius 0 keeps the scale instead of giving non-finite values.
        {"one item", {{{3, 4, 5}}}, {3, 4, 5}, 0, {{0, 0, 0}}, 1},
        // No item of type 0: the box comes from the others.
        {"type 1 only", {{}, {{0, 0, 0}, {0, 0, 4}}}, {0, 0, 2}, 2, {{0, 0, -1}, {0, 0, 1}}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arrangement arrangement(&mesh);
        for (size_t t = 0; t < c.translations.size(); ++t) {
            // Each list in items holds one type, so the list index t is also the type passed to
            // each item.
            arrangement.items.emplace_back();
            for (const Vector3& p : c.translations[t])
                arrangement.items[t].emplace_back(int(t), 7, translation(float(p.x), float(p.y), float(p.z)));
        }
        arrangement.normalize();
        EXPECT_EQ((arrangement.center - c.center).length(), 0.0);
        EXPECT_EQ(arrangement.radius, c.radius);
        size_t k = 0;
        for (const auto& list : arrangement.items)
            for (const ArrangementItem& item : list) {
                EXPECT_EQ((item.position - c.positions[k++]).length(), 0.0);
                // Entry 0 is the uniform scale: 1/radius, e.g. 1/2 = 0.5 in the type 1 case.
                EXPECT_EQ(item.transform[0], c.scale);
                EXPECT_EQ(item.second, 7);
            }
    }
    // With no items at all, normalize still leaves radius at 0.
    Arrangement empty(&mesh);
    empty.normalize();
    EXPECT_EQ(empty.radius, 0.0);
}

TEST(Arrangement, ClipHidesItemsOutsideTheBoxOrCutAwayAndKeepsTheBoundaries)
{
    TetMesh mesh;
    // Cut plane x = 0 keeps the x ≥ 0 side, so (-0.01,0,0) is cut away while (0,0,0) stays.
    mesh.cutNormal = Vector3(1, 0, 0);
    mesh.cutOffset = 0.0;
    struct Case {
        Vector3 position;
        bool visible;
    };
    // On the box's face and on the cut plane counts as inside.
    const Case cases[] = {{{0, 0, 0}, true}, {{1, 1, -1}, true}, {{0.5, 1.01, 0}, false}, {{-0.01, 0, 0}, false}};
    for (const Case& c : cases) {
        Arrangement arrangement(&mesh);
        arrangement.items.resize(1);
        arrangement.items[0].emplace_back(0, 0, translation(0, 0, 0));
        // Position is set directly, so clipping is judged on it alone, not on the transform.
        arrangement.items[0][0].position = c.position;
        arrangement.clipToTetMesh();
        EXPECT_EQ(arrangement.items[0][0].visible, c.visible) << c.position.x << " " << c.position.y;
    }
}

TEST(ArrangementFiles, NamesJoinTheFolderAndMustBePlain)
{
    TempFolder folder;
    const std::string path =
        folder.write("scene.discrElem", "Types: 1\nType 0 : geom box.obj tex box.ppm\nTransforms: place.txt\n");
    ArrangementRecord record;
    ASSERT_TRUE(readDiscrElemFile(path, record));
    ASSERT_EQ(record.types.size(), 1u);
    EXPECT_EQ(record.types[0].geometryPath, folder.path("box.obj"));
    EXPECT_EQ(record.types[0].texturePath, folder.path("box.ppm"));
    EXPECT_EQ(record.placementPath, folder.path("place.txt"));
    // The folder keeps its trailing separator, so a bare file name can be appended directly.
    EXPECT_EQ(folderOfPath("C:\\scene\\a.discrElem"), "C:\\scene\\");

    // First text: a name that reaches the parent folder. Second text: two types declared but only
    // one listed. Each must fail with one console line.
    for (const char* text : {"Types: 1\nType 0 : geom ../box.obj tex box.ppm\nTransforms: place.txt\n",
                             "Types: 2\nType 0 : geom box.obj tex box.ppm\nTransforms: place.txt\n"}) {
        ConsoleCapture console;
        ArrangementRecord kept;
        EXPECT_FALSE(readDiscrElemFile(folder.write("bad.discrElem", text), kept));
        EXPECT_EQ(console.lines().size(), 1u);
        EXPECT_TRUE(kept.types.empty());
    }
}
