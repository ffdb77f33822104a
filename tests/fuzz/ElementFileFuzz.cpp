// One design-element file reader (FUZZ_ELEMENT_EXTENSION picks it: ".tensElem3d", ".tensElem2d",
// ".surfPntElem3D", or "obj" for the polyline import) on any text, with a field on one cube of six
// tetrahedra that already holds an element of every kind. A refused file prints exactly one line,
// naming the file, and leaves every element and tensor as it was; an accepted one holds finite
// points, elements the view draws within bounds (known kinds, at most a trisector's spokes, at
// finite places) and the design pane shows on its sliders, and what the writer makes of the result
// reads into a fresh field and writes the very same text again.

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DesignOperations.h"
#include "Fields/ElementFiles.h"
#include "Fields/Hyperstreamline.h"
#include "Fields/StreamPoint.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "FuzzSupport.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/SliderScale.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

const std::string extension = FUZZ_ELEMENT_EXTENSION;

struct Model {
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;
    std::unique_ptr<BoundSurfTensorField> surface;
};

// One mesh for every input: its build dominates the time.
Model& model()
{
    static Model m = [] {
        FuzzConsole quiet;
        Model built;
        built.mesh = cubeTetMesh(1);
        built.mesh->build();
        built.field = TensorField3D::create(built.mesh.get());
        built.surface = std::make_unique<BoundSurfTensorField>(built.mesh->boundarySurface);
        built.field->boundSurfField = built.surface.get();
        return built;
    }();
    return m;
}

// No element of any kind, zero tensors and surface values.
void clearModel(Model& m)
{
    clearDesignElements(*m.field, *m.field, *m.field, m.field->degenerateCurves(), *m.field, *m.field);
    m.surface->regionElems.deleteAll();
    m.surface->clearElements();
}

// An element of every kind, so that a refused file has something to leave alone; not applied,
// which would take most of each run.
void seedModel(Model& m)
{
    auto* curve = new TensorCurveElem(Vector3(-0.5, 0.0, 0.25));
    curve->curve->addPoint(Vector3(0.5, 0.25, 0.0));
    curve->curve->resample(0.25, 10.0);
    curve->curve->computeFrames();
    curve->addOConst(curve->curve->head);
    curve->addOConst(curve->curve->tail);
    curve->interpolateOrientations();
    m.field->curveElements.add(curve);

    Triangle* t = m.mesh->boundarySurface->triangles[1];
    auto* point = new TensorElem2D(t, TensorElem2D::wedge, t->localCentroid.x, t->localCentroid.y, 0.1);
    point->angle = 0.5;
    point->updateGeometry();
    m.surface->elements.add(point);

    auto* region = new BoundSurfTensorRegionElem();
    region->width = 0.5;
    region->decay = 1.0;
    const Vector2 local(0.1, 0.05);
    region->appendSample(t, local, t->localToWorld(local.x, local.y), Vector2(0.6, 0.8));
    m.surface->regionElems.add(region);
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the format's writer makes of the model (curve elements for "obj").
std::string written(const Model& m, const std::string& name)
{
    const std::string path = fuzzFilePath(name);
    bool ok;
    if (extension == "tensElem2d")
        ok = writeTensElem2dFile(path.c_str(), *m.surface);
    else if (extension == "surfPntElem3D")
        ok = writeSurfPntElemFile(path.c_str(), *m.surface);
    else
        ok = writeTensElem3dFile(path.c_str(), *m.field);
    FUZZ_CHECK(ok);
    return fileText(path);
}

bool readInto(Model& m, const std::string& path, bool writtenBack)
{
    if (extension == "tensElem2d")
        return readTensElem2dFile(path.c_str(), *m.surface);
    if (extension == "surfPntElem3D")
        return readSurfPntElemFile(path.c_str(), *m.surface, *m.field);
    if (extension == "obj" && !writtenBack)
        return importObjPolylines(path.c_str(), *m.field);
    return readTensElem3dFile(path.c_str(), *m.field);
}

template <class Values>
void appendBytes(std::string& s, const Values& values)
{
    s.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(values[0]));
}

// Everything a reader may change, as text and bytes (without files, which cost most of a run).
std::string state(const Model& m)
{
    std::ostringstream text;
    for (TensorCurveElem* e : m.field->curveElements)
        writeTensorCurveElem(text, *e);
    text.precision(17);
    for (const TensorElem2D* e : m.surface->elements)
        text << e->triangle->index << ' ' << e->type << ' ' << e->angle << ' ' << e->phase << ' ' << e->u << ' ' << e->v
             << ' ' << e->size << '\n';
    for (const BoundSurfTensorRegionElem* e : m.surface->regionElems) {
        text << e->width << ' ' << e->turn << ' ' << e->normalPart << ' ' << e->tilt << ' ' << e->decay;
        for (size_t i = 0; i < e->strokeLocal.size(); ++i)
            text << ' ' << e->strokeTriangles[static_cast<int>(i)]->index << ' ' << e->strokeLocal[i].x << ' '
                 << e->strokeLocal[i].y << ' ' << e->strokeDirections[i].x << ' ' << e->strokeDirections[i].y;
        text << '\n';
    }
    std::string s = text.str();
    appendBytes(s, m.field->vertexTensors.values);
    appendBytes(s, m.field->constrainedFlags.values);
    appendBytes(s, m.surface->vertexValue.values);
    return s;
}

bool finite(const Vector3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool finitePoints(const Model& m)
{
    for (const TensorCurveElem* e : m.field->curveElements)
        for (const StreamPoint* p = e->curve->head; p; p = p->next)
            if (!finite(p->position))
                return false;
    return true;
}

// The slider shows the value within its ends (the conversion itself is checked by the sanitizer).
bool shows(const SliderScale& slider, double value)
{
    const int position = slider.position(value);
    return position >= 0 && position <= SliderScale::range;
}

// What the view draws of every point element, and what the design pane shows of every curve and
// region element when it is selected, stays within bounds.
bool drawnAndShown(const Model& m)
{
    for (const TensorElem2D* e : m.surface->elements) {
        if (!TensorElem2D::knownType(e->type) || e->spokeCount() > TensorElem2D::maxSpokes)
            return false;
        for (int k = 1; k <= e->spokeCount(); ++k)
            if (!std::isfinite(e->spokeAngle(k)))
                return false;
        for (const Vector3& p :
             {e->corners[0], e->corners[1], e->corners[2], e->corners[3], e->axisTip, e->axisHandle, e->rotationHandle})
            if (!finite(p))
                return false;
    }
    for (const TensorCurveElem* e : m.field->curveElements)
        if (e->singType < 0 || e->singType >= TensorCurveElem::singTypeCount ||
            !shows(DesignSliders::lpFactor, e->lpFactor) ||
            !shows(DesignSliders::curveRotation, e->constraintRotAboutCurve) ||
            !shows(DesignSliders::influence, e->influenceDist))
            return false;
    for (const BoundSurfTensorRegionElem* e : m.surface->regionElems)
        if (!shows(DesignSliders::lpFactor, e->normalPart) || !shows(DesignSliders::curveRotation, e->turn) ||
            !shows(DesignSliders::regionWidth, e->width) || !DesignLimits::regionTilt.holds(e->tilt) ||
            !DesignLimits::regionDecay.holds(e->decay))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Model& m = model();
    const std::string path =
        writeFuzzFile("input." + extension, std::string(reinterpret_cast<const char*>(data), size));
    clearModel(m);
    {
        FuzzConsole quiet;
        seedModel(m);
    }
    const std::string before = state(m);
    bool accepted;
    {
        FuzzConsole console;
        accepted = readInto(m, path, false);
        if (!accepted) {
            // An OBJ without a polyline has nothing to import, which its line says without an error.
            const bool nothingToImport = extension == "obj" && console.contains("no polyline");
            FUZZ_CHECK(console.lineCount() == 1 && (console.errorLines() == 1 || nothingToImport) &&
                       console.contains(path));
            FUZZ_CHECK(state(m) == before);
            return 0;
        }
    }
    FUZZ_CHECK(finitePoints(m));
    FUZZ_CHECK(drawnAndShown(m));
    const std::string text = written(m, "written." + extension);
    FuzzConsole quiet;
    clearModel(m);
    FUZZ_CHECK(readInto(m, writeFuzzFile("again." + extension, text), true));
    FUZZ_CHECK(written(m, "again-written." + extension) == text);
    return 0;
}
