// The design readers that parse their files into the field (element files, OBJ polylines), at
// every kind of path a user can pick (support/PathCases.h): the design the file holds, or one
// console line naming the path and the cause with the design as it was, and never a hang.
#include "FieldFixtures.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/ElementFiles.h"
#include "Fields/Hyperstreamline.h"
#include "Fields/StreamPoint.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetMesh.h"
#include "support/ConsoleCapture.h"
#include "support/PathCases.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A fresh field on the cube with the surface field on its boundary, for each read.
struct DesignedCube {
    DesignedCube()
    {
        ConsoleCapture quiet;
        field = TensorField3D::create(mesh.get());
        surface = std::make_unique<BoundSurfTensorField>(mesh->boundarySurface);
        field->boundSurfField = surface.get();
    }
    ~DesignedCube() { field.reset(); }

    // What the design holds, as text to compare.
    std::string design() const
    {
        std::ostringstream text;
        for (const TensorCurveElem* e : field->curveElements)
            for (const StreamPoint* p = e->curve->head; p; p = p->next)
                text << p->position.x << ' ' << p->position.y << ' ' << p->position.z << ' ';
        text << '\n';
        for (const TensorElem2D* e : surface->elements)
            text << e->triangle->index << ' ' << e->angle << ' ' << e->phase << ' ' << e->type << ' ';
        text << '\n';
        for (const BoundSurfTensorRegionElem* e : surface->regionElems)
            text << e->width << ' ' << e->turn << ' ' << e->strokeLocal.size() << ' ';
        return text.str();
    }

    std::unique_ptr<TetMesh> mesh = builtCubeMesh(2);
    std::unique_ptr<TensorField3D> field;
    std::unique_ptr<BoundSurfTensorField> surface;
};

// The read into a fresh design: what it holds after the read, none when the file was refused, and
// then the design must be as it was. What an accepted file's design says as it is applied
// ("IMPORT", the solve) is no refusal: only a refusal's lines are passed on.
template <class Read>
std::function<ReadOutcome(const std::string&)> designReading(Read read)
{
    return [read](const std::string& path) -> ReadOutcome {
        DesignedCube cube;
        const std::string before = cube.design();
        ConsoleDiversion notes;
        if (!read(path.c_str(), cube)) {
            notes.release();
            EXPECT_EQ(cube.design(), before);
            return std::nullopt;
        }
        return cube.design();
    };
}

std::vector<PathCaseReader> designReaders()
{
    const std::string curve = "numTets=48\nelems(1)={\n[\nsingType=2\nlpFactor=0.25\ninfluenceDist=0.1\n"
                              "constraintRotAboutCurve=0\ncurve=[\npnts(2)={\n"
                              "[p=<0 0 0>|LX=<0 1 0>|LY=<0 0 1>|LZ=<1 0 0>]\n"
                              "[p=<1 0 0>|LX=<0 1 0>|LY=<0 0 1>|LZ=<1 0 0>]\n}\n]\n"
                              "oConsts(2)={\n[rot=<1 0 0 0>|t=0]\n[rot=<1 0 0 0>|t=1]\n}\n]\n}\n";
    return {
        {"tensElem3d", "design.tensElem3d", curve,
         designReading([](const char* p, DesignedCube& c) { return readTensElem3dFile(p, *c.field); })},
        {"tensElem2d", "design.tensElem2d", "1\n3 0.5 0 1\n",
         designReading([](const char* p, DesignedCube& c) { return readTensElem2dFile(p, *c.surface); })},
        {"surfPntElem3D", "design.surfPntElem3D", "1 12\n0.5 0 0 0 0 1 0 <0.1 0.05> <0.6 0.8>\n",
         designReading([](const char* p, DesignedCube& c) { return readSurfPntElemFile(p, *c.surface, *c.field); })},
        {"ObjPolylines", "curves.obj", "v -0.5 0 0\nv 0.5 0 0\nl 1 2\n",
         designReading([](const char* p, DesignedCube& c) { return importObjPolylines(p, *c.field); })},
    };
}

class ElementPaths : public testing::TestWithParam<PathCaseParam> {};

} // namespace

TEST_P(ElementPaths, EndInTheDesignOrOneLineNamingTheCause)
{
    const auto [reader, pathCase] = GetParam();
    expectPathCase(designReaders()[reader], pathCase);
}

INSTANTIATE_TEST_SUITE_P(EveryDesignReader, ElementPaths, everyPathCase(designReaders().size()),
                         [](const testing::TestParamInfo<PathCaseParam>& info) {
                             return pathCaseTestName(designReaders(), info.param);
                         });
