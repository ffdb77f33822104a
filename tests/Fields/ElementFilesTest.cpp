/*
 * Tests reading and writing of design element files for a tensor field on a cube mesh whose
 * boundary carries a BoundSurfTensorField. OBJ polylines become curve elements, .tensElem3d files
 * hold curve elements, .tensElem2d files hold point elements on boundary triangles, and
 * .surfPntElem3D files hold region elements with stroke samples. The ElementFiles fixture builds
 * the surface field after the base set-up and links it into the field, and TempFolder supplies the
 * files. The tests check round trips and that imported positions are normalised by the mesh centre
 * and radius. Each refused file must print one line naming the file while the existing elements
 * stay as they were.
 */
#include "Fields/ElementFiles.h"
#include "FieldFixtures.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DesignOperations.h"
#include "Fields/Hyperstreamline.h"
#include "Fields/StreamPoint.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "support/TempFolder.h"

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

std::vector<Vector3> curvePoints(const TensorCurveElem& element)
{
    std::vector<Vector3> points;
    // Follows next links from the head until null.
    for (const StreamPoint* p = element.curve->head; p; p = p->next)
        points.push_back(p->position);
    return points;
}

// The field on the cube with the surface field on its boundary.
class ElementFiles : public FieldOnCube {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so mesh->boundarySurface exists when the surface field is
        // built over it.
        FieldOnCube::SetUp();
        surface = std::make_unique<BoundSurfTensorField>(mesh->boundarySurface);
        // The field keeps a raw pointer to the surface field, which the fixture owns.
        field->boundSurfField = surface.get();
    }
    void TearDown() override { surface.reset(); }

    std::unique_ptr<BoundSurfTensorField> surface;
    TempFolder folder;
};

} // namespace

TEST_F(ElementFiles, ObjPolylinesBecomeCurveElementsStartingAtTheirFirstPoint)
{
    // The last line has no line break and is read all the same.
    const std::string path = folder.write("p.obj", "# three points\nv 0 0 0\nv 0.5 0 0\nv 0.5 0.5 0\nl 1 2 3\nl 2");
    ConsoleCapture console;
    ASSERT_TRUE(importObjPolylines(path.c_str(), *field));
    EXPECT_EQ(console.lines().front(), "IMPORT");
    ASSERT_EQ(field->curveElements.size(), 2u);
    // Imported points are mapped to (p − centre) / radius, the normalised coordinates the curves
    // use.
    const Vector3 first = (Vector3(0, 0, 0) - mesh->center) / mesh->radius;
    EXPECT_NEAR((field->curveElements[0]->curve->head->position - first).length(), 0.0, 1e-12);
    // The three imported points are resampled, so the curve holds more points than the file gave.
    EXPECT_GT(field->curveElements[0]->curve->count, 2);
    const Vector3 second = (Vector3(0.5, 0, 0) - mesh->center) / mesh->radius;
    EXPECT_NEAR((field->curveElements[1]->curve->head->position - second).length(), 0.0, 1e-12);
    // New curve elements take the field's current newElemSingType.
    EXPECT_EQ(field->curveElements[1]->singType, field->newElemSingType);

    // An index that names no point refuses the whole file with one line naming it; so does a file
    // without a polyline (a mesh's faces), which leaves the design as it is.
    for (const char* text :
         {"v 0 0 0\nl 1 2\n", "v 0 0 0\nl 0\n", "v 0 x 0\n", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}) {
        SCOPED_TRACE(text);
        ConsoleCapture refused;
        const std::string bad = folder.write("bad.obj", text);
        EXPECT_FALSE(importObjPolylines(bad.c_str(), *field));
        // The two elements imported above must still be there after each refusal.
        EXPECT_EQ(field->curveElements.size(), 2u);
        ASSERT_EQ(refused.lines().size(), 1u);
        EXPECT_NE(refused.lines()[0].find(bad), std::string::npos);
    }
}

// Resampling at a twentieth of the mesh radius, a few bytes could ask for billions of points:
// the 23-byte file below took all memory. What the polylines of a file resample to is bounded,
// in one polyline and over all of them.
TEST_F(ElementFiles, ObjPolylinesThatWouldResampleToTooManyPointsAreRefused)
{
    // The cube's radius is 1: 1000 model units make 20 000 points, three such lines too many.
    std::string manyLines = "v 0 0 0\nv 1000 0 0\n";
    for (int i = 0; i < 3; ++i)
        manyLines += "l 1 2\n";
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"far apart", "v 0 0 0\nv 1e9 0 0\nl 1 2\n", false},
        {"beyond double's range when normalised", "v -1.7e308 0 0\nv 1.7e308 0 0\nl 1 2\n", false},
        {"three long lines", manyLines, false},
        {"one long line", "v 0 0 0\nv 1000 0 0\nl 1 2\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty design, so the checks see only what this file added.
        clearDesignElements(*field, *field, *field, field->degenerateCurves(), *field, *field);
        const std::string path = folder.write("long.obj", c.text);
        ConsoleCapture console;
        EXPECT_EQ(importObjPolylines(path.c_str(), *field), c.accepted);
        if (c.accepted) {
            ASSERT_EQ(field->curveElements.size(), 1u);
            // The accepted line must really be resampled, to about 20 000 points.
            EXPECT_GT(field->curveElements[0]->curve->count, 10000);
            continue;
        }
        EXPECT_TRUE(field->curveElements.empty());
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_NE(console.lines()[0].find(path), std::string::npos);
        EXPECT_NE(console.lines()[0].find("50000 points"), std::string::npos);
    }
}

// Both readers allocated what their count line announced before reading a record: 2147483647
// ended the program, 400 000 000 zero-filled 9.6 GB before "the file ends early".
TEST_F(ElementFiles, SurfaceElementFilesWithHugeCountsEndEarlyWithoutAllocatingThem)
{
    const std::string pointFile = folder.write("huge.tensElem2d", "2147483647\n3 0.5 0 1\n");
    const std::string regionFile = folder.write("huge.surfPntElem3D", "2147483647 12\n0 0 0 0 0 0\n");
    for (const std::string& path : {pointFile, regionFile}) {
        SCOPED_TRACE(path);
        ConsoleCapture console;
        const bool read = path == pointFile ? readTensElem2dFile(path.c_str(), *surface)
                                            : readSurfPntElemFile(path.c_str(), *surface, *field);
        EXPECT_FALSE(read);
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_NE(console.lines()[0].find(path + ", line 3: the file ends early"), std::string::npos);
        EXPECT_TRUE(surface->elements.empty());
        EXPECT_TRUE(surface->regionElems.empty());
    }
}

TEST_F(ElementFiles, CurveElementsRoundTripAndWarnOnAnotherMesh)
{
    const std::string obj = folder.write("p.obj", "v -0.5 0 0\nv 0 0.25 0\nv 0.5 0 0.25\nl 1 2 3\n");
    ConsoleCapture quiet;
    ASSERT_TRUE(importObjPolylines(obj.c_str(), *field));
    const std::vector<Vector3> points = curvePoints(*field->curveElements[0]);
    const std::string path = folder.path("e.tensElem3d");
    // This writes the curve element imported from obj above.
    ASSERT_TRUE(writeTensElem3dFile(path.c_str(), *field));
    // Writing leaves the points in memory exactly as they were.
    EXPECT_EQ(curvePoints(*field->curveElements[0]).size(), points.size());
    // Exact equality: writing must not move the points in memory, not even by rounding.
    EXPECT_EQ((curvePoints(*field->curveElements[0])[1] - points[1]).length(), 0.0);

    // Reading replaces what is there, here the element itself and a second one.
    ASSERT_TRUE(importObjPolylines(obj.c_str(), *field));
    {
        ConsoleCapture console;
        ASSERT_TRUE(readTensElem3dFile(path.c_str(), *field));
        EXPECT_FALSE(console.contains("WARNING"));
    }
    ASSERT_EQ(field->curveElements.size(), 1u);
    const std::vector<Vector3> read = curvePoints(*field->curveElements[0]);
    ASSERT_EQ(read.size(), points.size());
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_NEAR((read[i] - points[i]).length(), 0.0, 1e-12) << i;

    // makeField(3) builds a different mesh, so the file's model check warns but still loads the
    // element.
    makeField(3);
    ConsoleCapture console;
    ASSERT_TRUE(readTensElem3dFile(path.c_str(), *field));
    EXPECT_TRUE(console.contains("WARNING: this element file originally created for another model."));
    EXPECT_EQ(field->curveElements.size(), 1u);

    // A file cut inside its element changes nothing.
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half the file cuts the element, so the read fails and the element from the previous read
    // stays.
    EXPECT_FALSE(readTensElem3dFile(folder.write("cut.tensElem3d", text.substr(0, text.size() / 2)).c_str(), *field));
    EXPECT_EQ(field->curveElements.size(), 1u);
}

TEST_F(ElementFiles, PointElementsComeBackAtTheCentroidWithTheirAngleAndType)
{
    Triangle* t = mesh->boundarySurface->triangles[3];
    // Only the triangle, type, angle and phase are checked on reading.
    auto* e = new TensorElem2D(t, TensorElem2D::wedge, 0.01, 0.02, 0.3);
    e->angle = 0.75;
    e->phase = -0.5;
    surface->elements.add(e);
    const std::string path = folder.path("e.tensElem2d");
    ASSERT_TRUE(writeTensElem2dFile(path.c_str(), *surface));
    surface->elements.deleteAll();
    ConsoleCapture quiet;
    // The read places the element at the triangle's local centroid with size 0.1, whatever the
    // constructor was given.
    ASSERT_TRUE(readTensElem2dFile(path.c_str(), *surface));
    ASSERT_EQ(surface->elements.size(), 1u);
    const TensorElem2D* read = surface->elements[0];
    EXPECT_EQ(read->triangle, t);
    EXPECT_EQ(read->type, TensorElem2D::wedge);
    // Angle and phase are checked only to 1e-6, the precision they keep through the text file.
    EXPECT_NEAR(read->angle, 0.75, 1e-6);
    EXPECT_NEAR(read->phase, -0.5, 1e-6);
    EXPECT_EQ(read->size, 0.1);
    EXPECT_EQ(read->u, t->localCentroid.x);
    EXPECT_EQ(read->v, t->localCentroid.y);

    // A triangle index beyond the surface refuses the file.
    EXPECT_FALSE(readTensElem2dFile(folder.write("bad.tensElem2d", "1\n100000 0.5 0 1\n").c_str(), *surface));
    EXPECT_EQ(surface->elements.size(), 1u);
}

TEST_F(ElementFiles, RegionElementsRoundTripWithTheirSamplesIn3D)
{
    auto* e = new BoundSurfTensorRegionElem();
    e->width = 0.25;
    e->turn = 0.125;
    e->normalPart = -0.5;
    e->tilt = 0.0625;
    e->decay = 0.75;
    for (int i : {1, 2}) {
        Triangle* t = mesh->boundarySurface->triangles[i];
        const Vector2 local(0.1 * i, 0.05), direction(0.6, 0.8);
        // Each sample holds its triangle, local point, world point and a unit direction in the
        // triangle's plane.
        e->appendSample(t, local, t->localToWorld(local.x, local.y), direction);
    }
    surface->regionElems.add(e);
    const std::string path = folder.path("e.surfPntElem3D");
    ASSERT_TRUE(writeSurfPntElemFile(path.c_str(), *surface));
    surface->regionElems.deleteAll();
    ConsoleCapture quiet;
    ASSERT_TRUE(readSurfPntElemFile(path.c_str(), *surface, *field));
    ASSERT_EQ(surface->regionElems.size(), 1u);
    const BoundSurfTensorRegionElem* read = surface->regionElems[0];
    EXPECT_EQ(read->width, 0.25);
    EXPECT_EQ(read->decay, 0.75);
    ASSERT_EQ(read->strokeLocal.size(), 2u);
    for (int s = 0; s < 2; ++s) {
        const Triangle* t = read->strokeTriangles[s];
        EXPECT_EQ(t, mesh->boundarySurface->triangles[s + 1]);
        const Vector2 d = read->strokeDirections[s];
        // The 3D direction must be rebuilt from the triangle's axes as axisU·d.x + axisV·d.y.
        EXPECT_NEAR((read->strokeDirections3D[s] - (t->axisU * d.x + t->axisV * d.y)).length(), 0.0, 1e-12);
        EXPECT_NEAR(d.y, 0.8, 1e-6);
    }
    // A triangle that is not there, a sample count the line does not hold or that is no integer,
    // an element count that is no integer: one line naming the file each.
    for (const char* text : {"1 0\n0 0 0 0 0 1 99999 <0 0> <1 0>\n", "1 0\n0 0 0 0 0 2 1 <0 0> <1 0>\n",
                             "1 0\n0 0 0 0 0 0.5 1 <0 0> <1 0>\n", "x 0\n"}) {
        SCOPED_TRACE(text);
        ConsoleCapture console;
        const std::string bad = folder.write("bad.surfPntElem3D", text);
        EXPECT_FALSE(readSurfPntElemFile(bad.c_str(), *surface, *field));
        EXPECT_EQ(surface->regionElems.size(), 1u);
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_NE(console.lines()[0].find(bad), std::string::npos);
    }
}

// A type, count or size the element kinds do not allow is refused in one line naming the record,
// and the elements stay as they were: a point element of type 2147483647 drew that many spokes and
// froze the view, settings far beyond a slider's span overflowed its position when the element was
// selected.
TEST_F(ElementFiles, ElementsTheViewCannotDrawNorThePaneShowAreRefusedNamingTheRecord)
{
    // One valid curve element with two stream points; curveWith changes one setting at a time to
    // make each bad case.
    const std::string curve = "numTets=6\nelems(1)={\n[\nsingType=2\nlpFactor=0.25\ninfluenceDist=0.1\n"
                              "constraintRotAboutCurve=0\ncurve=[\npnts(2)={\n"
                              "[p=<0 0 0>|LX=<0 1 0>|LY=<0 0 1>|LZ=<1 0 0>]\n"
                              "[p=<1 0 0>|LX=<0 1 0>|LY=<0 0 1>|LZ=<1 0 0>]\n}\n]\n"
                              "oConsts(2)={\n[rot=<1 0 0 0>|t=0]\n[rot=<1 0 0 0>|t=1]\n}\n]\n}\n";
    const auto curveWith = [&curve](const std::string& from, const std::string& to) {
        std::string text = curve;
        // This replaces the first occurrence of from, which must be present in curve.
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string stroke = " 1 0 <0.1 0.05> <0.6 0.8>\n";
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"max.tensElem2d", "1\n3 0.5 0 2147483647\n",
         ", line 2: element 1: the type 2147483647 is none of 0 (Regular), 1 (Wedge) and -1 (Trisector)"},
        {"min.tensElem2d", "2\n3 0.5 0 1\n3 0.5 0 -2147483648\n",
         ", line 3: element 2: the type -2147483648 is none of 0 (Regular), 1 (Wedge) and -1 (Trisector)"},
        {"two.tensElem2d", "1\n3 0.5 0 2\n",
         ", line 2: element 1: the type 2 is none of 0 (Regular), 1 (Wedge) and -1 (Trisector)"},
        {"angles.tensElem2d", "1\n3 3e38 3e38 1\n", ", line 2: element 1: the angle and phase are too large to draw"},
        {"type.tensElem3d", curveWith("singType=2", "singType=3"),
         ": curve element 1 does not read: TensorCurveElem: singType 3 is none of 0, 1 and 2"},
        {"lp.tensElem3d", curveWith("lpFactor=0.25", "lpFactor=1e30"),
         ": curve element 1 does not read: TensorCurveElem: lpFactor 1e+30 lies outside [-3, 3]"},
        {"influence.tensElem3d", curveWith("influenceDist=0.1", "influenceDist=0.6"),
         ": curve element 1 does not read: TensorCurveElem: influenceDist 0.6 lies outside [0, 0.5]"},
        {"rotation.tensElem3d", curveWith("constraintRotAboutCurve=0", "constraintRotAboutCurve=-1e300"),
         ": curve element 1 does not read: TensorCurveElem: constraintRotAboutCurve -1e+300 lies outside [-1, 1]"},
        {"width.surfPntElem3D", "1 12\n1e30 0 0 0 0" + stroke,
         ", line 2: element 1: the width 1e30 lies outside [0, 1]"},
        {"turn.surfPntElem3D", "1 12\n0.5 2 0 0 0" + stroke, ", line 2: element 1: the turn 2 lies outside [-1, 1]"},
        {"normal.surfPntElem3D", "2 12\n0.5 0 0 0 0" + stroke + "0.5 0 -4 0 0" + stroke,
         ", line 3: element 2: the normal part -4 lies outside [-3, 3]"},
        {"tilt.surfPntElem3D", "1 12\n0.5 0 0 1.5 0" + stroke,
         ", line 2: element 1: the tilt 1.5 lies outside [-1, 1]"},
        {"decay.surfPntElem3D", "1 12\n0.5 0 0 0 -0.5" + stroke,
         ", line 2: element 1: the decay -0.5 lies outside [0, 1]"},
    };
    Triangle* t = mesh->boundarySurface->triangles[3];
    // One element of each kind is put in place first, so each refusal can be seen to leave all of
    // them untouched.
    surface->elements.add(new TensorElem2D(t, TensorElem2D::wedge, 0.01, 0.02, 0.3));
    surface->regionElems.add(new BoundSurfTensorRegionElem());
    ConsoleCapture quiet;
    ASSERT_TRUE(importObjPolylines(folder.write("p.obj", "v -0.5 0 0\nv 0.5 0 0\nl 1 2\n").c_str(), *field));
    // The pointer is compared below, so even an equal replacement would fail the test.
    const TensorCurveElem* before = field->curveElements[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(c.name, c.text);
        // The file extension picks the reader.
        const std::string extension = path.substr(path.rfind('.'));
        ConsoleCapture console;
        const bool read = extension == ".tensElem2d"   ? readTensElem2dFile(path.c_str(), *surface)
                          : extension == ".tensElem3d" ? readTensElem3dFile(path.c_str(), *field)
                                                       : readSurfPntElemFile(path.c_str(), *surface, *field);
        EXPECT_FALSE(read);
        // The whole console output must be exactly one error line: the prefix, the path and the
        // reason.
        EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR [quonError]: " + path + c.reason});
        EXPECT_EQ(surface->elements.size(), 1u);
        EXPECT_EQ(surface->elements[0]->type, TensorElem2D::wedge);
        EXPECT_EQ(surface->regionElems.size(), 1u);
        ASSERT_EQ(field->curveElements.size(), 1u);
        EXPECT_EQ(field->curveElements[0], before);
    }
}
