// Installation of a tetrahedral mesh into the scene with everything built on it, the loading of
// meshes and of the sphere of directions, and the classification colouring of that sphere.

#include "OpenGL/Scene.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Arrangement.h"
#include "OpenGL/MeshBatches.h"
#include "OpenGL/PainterDebugDraw.h"
#include "ShapeObjects/PlyMesh.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Values of the discriminant within this of zero count as zero.
constexpr double discriminantZero = 1e-13;
const Vector3 positiveColor(0.0, 1.0, 1.0);
const Vector3 negativeColor(1.0, 0.0, 1.0);
const Vector3 zeroColor(1.0, 1.0, 1.0);

bool isZero(const Vector3& v)
{
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

// The first coordinate axis that d is not parallel to.
Vector3 auxiliaryAxis(const Vector3& d)
{
    for (const Vector3& axis : {Vector3(1, 0, 0), Vector3(0, 1, 0)})
        if (!isZero(Vector3::cross(d, axis)))
            return axis;
    return Vector3(0, 0, 1);
}

} // namespace

double directionDiscriminant(const Vector3& d, const Matrix33& TX, const Matrix33& TY, const Matrix33& TZ)
{
    const Vector3 e1Raw = Vector3::cross(d, auxiliaryAxis(d));
    const Vector3 e1 = e1Raw.normalized();
    const Vector3 e2 = Vector3::cross(d, e1Raw).normalized();
    const Matrix33* T[3] = {&TX, &TY, &TZ};
    double A1 = 0.0, A2 = 0.0, B1 = 0.0, B2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double P = Vector3::dot(e1, *T[k] * e1) - Vector3::dot(e2, *T[k] * e2);
        const double Q = Vector3::dot(e1, *T[k] * e2);
        A1 += P * e1[k];
        A2 += P * e2[k];
        B1 += Q * e1[k];
        B2 += Q * e2[k];
    }
    return A1 * B2 - A2 * B1;
}

bool Scene::installLoadedMesh(const char* path, std::unique_ptr<TetMesh> mesh, const InstallSteps& steps)
{
    // A file its reader refused was reported there, in its one line.
    if (!mesh || !mesh->isValid())
        return false;
    if (!TensorField3D::canHoldField(mesh.get())) {
        consoleError("cannot install the mesh of %s: it is empty or could not be built; the current mesh is kept",
                     path);
        return false;
    }
    return setTetMesh(mesh.release(), steps);
}

bool Scene::loadTetMesh(const char* path)
{
    return installLoadedMesh(path, std::make_unique<TetMesh>(path));
}

bool Scene::loadSurfaceMesh(const char* path)
{
    // The current mesh stays until a new one exists.
    return installLoadedMesh(path, tetrahedralizeSurfaceFile(path, surfaceTetQuality));
}

bool Scene::setTetMesh(TetMesh* mesh, const InstallSteps& steps)
{
    if (!TensorField3D::canHoldField(mesh)) {
        consoleError("cannot install the mesh: it is empty or could not be built; the current mesh is kept");
        if (mesh != tetMesh.get())
            delete mesh;
        return false;
    }
    // Held here until it takes the current one's place; a stop drops it after what was made for it.
    std::unique_ptr<TetMesh> made(mesh != tetMesh.get() ? mesh : nullptr);
    const auto stageDone = [&steps](int done) {
        return !steps || steps(done, installStages) || done > stoppableInstallStages;
    };
    // What the new mesh needs is made first, beside what the current one has: a large mesh takes
    // seconds, and the scene stays whole meanwhile.
    auto newRayPicker = std::make_unique<RayPicker>(mesh->boundarySurface);
    newRayPicker->width = viewportWidth;
    newRayPicker->height = viewportHeight;
    auto newSurfaceField = std::make_unique<BoundSurfTensorField>(mesh->boundarySurface);
    if (!stageDone(1))
        return false;
    std::unique_ptr<TensorField3D> newField = TensorField3D::create(mesh);
    // The view shows the traced lines once a run ends; a new run starts on an empty debug drawing.
    newField->streamTracer->runEnded = [this] {
        if (canvas)
            canvas->refreshFromAnyThread();
    };
    newField->streamTracer->clearDebugDrawing = painterDebugClear;
    newField->panelText = panelText;
    newField->longWork = longWork;
    newField->boundSurfField = newSurfaceField.get();
    auto newIntersectionPicker = std::make_unique<RayPicker>(&newField->tetSurface);
    newIntersectionPicker->width = viewportWidth;
    newIntersectionPicker->height = viewportHeight;
    analyzeLinearField(*newField);
    if (!stageDone(2))
        return false;
    // The face batch belongs to this scene's context.
    const bool gl = glInitialized && canvas && canvas->makeContextCurrent();
    std::unique_ptr<OGLVertexBuffer> newFaceBatch;
    if (painter && gl)
        newFaceBatch = buildFaceBatch(*mesh);

    // Then the new take the place of the old at once. The old go after, the field before the
    // surface field it reads and the mesh both stand on.
    std::unique_ptr<TetMesh> oldMesh;
    if (made) {
        oldMesh = std::move(tetMesh);
        tetMesh = std::move(made);
    }
    std::unique_ptr<BoundSurfTensorField> oldSurfaceField = std::exchange(surfaceField, std::move(newSurfaceField));
    std::unique_ptr<RayPicker> oldRayPicker = std::exchange(rayPicker, std::move(newRayPicker));
    std::unique_ptr<TensorField3D> oldField = std::exchange(field, std::move(newField));
    std::unique_ptr<RayPicker> oldIntersectionPicker =
        std::exchange(intersectionPicker, std::move(newIntersectionPicker));
    std::unique_ptr<OGLVertexBuffer> oldFaceBatch = std::exchange(faceBatch, std::move(newFaceBatch));
    boundarySurface = mesh->boundarySurface;
    // The arrangement's items are clipped by the installed mesh.
    if (arrangement)
        arrangement->tetMesh = mesh;
    if (painter) {
        painter->tetMesh = mesh;
        painter->surfaceMesh = boundarySurface;
    }
    // The face batch is this view's; the Veronese view draws the mesh without it.
    if (veroneseCanvas && veroneseCanvas->scene->painter) {
        veroneseCanvas->scene->painter->tetMesh = mesh;
        veroneseCanvas->scene->painter->surfaceMesh = boundarySurface;
    }
    oldIntersectionPicker.reset();
    oldField.reset();
    // The old face batch is deleted in the context it was made in (one exists only with a context).
    if (oldFaceBatch && canvas && canvas->makeContextCurrent())
        oldFaceBatch.reset();
    stageDone(3);
    return true;
}

void SphereOfDirections::setFile(const char* file)
{
    reading = {};
    mesh.reset();
    started = false;
    path = file;
    std::error_code unresolved;
    resolved = std::filesystem::absolute(file, unresolved).string();
}

void SphereOfDirections::startReading() const
{
    if (started || !path)
        return;
    started = true;
    reading = std::async(std::launch::async, [file = resolved] {
        FILE* opened = std::fopen(file.c_str(), "rb");
        std::unique_ptr<PlyMesh> sphere(opened ? new PlyMesh(opened) : nullptr);
        if (sphere && sphere->ok()) {
            sphere->initialize();
            sphere->calc_face_normals();
            sphere->calc_vertex_normals();
        }
        return sphere;
    });
}

PlyMesh* SphereOfDirections::get() const
{
    startReading();
    if (!reading.valid())
        return mesh.get();
    std::unique_ptr<PlyMesh> sphere = reading.get();
    if (!sphere)
        consoleError("cannot open the sphere mesh \"%s\"; the scene has no sphere of directions", path);
    else if (!sphere->ok())
        consoleError("cannot read the sphere mesh \"%s\": %s", path, sphere->error.c_str());
    else
        mesh = std::move(sphere);
    return mesh.get();
}

void Scene::loadSphereMesh()
{
    sphereMesh.startReading();
}

void Scene::colorSphereVertices()
{
    if (!sphereMesh || !field)
        return;
    const Matrix33 TX = field->linCoeffs.TX();
    const Matrix33 TY = field->linCoeffs.TY();
    const Matrix33 TZ = field->linCoeffs.TZ();
    std::vector<PlyMeshVertex*>& vertices = sphereMesh->vlist;
    QuonMath::parallelFor(vertices.size(), [&](int i) {
        PlyMeshVertex* v = vertices[i];
        const double delta = directionDiscriminant(v->position.normalized(), TX, TY, TZ);
        v->color = delta > discriminantZero ? positiveColor : delta < -discriminantZero ? negativeColor : zeroColor;
    });
}

void Scene::updateLinearField()
{
    if (!field)
        return;
    const auto& c = field->linCoeffs;
    field->analyzeSpatialGradient(c.T0(), c.TX(), c.TY(), c.TZ());
}
