// The main view's cut plane: moving it along its normal, turning it to a view direction and
// re-clipping everything that depends on it.

#include "OpenGL/Scene.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/Arrangement.h"
#include "ShapeObjects/TetMesh.h"

using QuonMath::Vector3;

namespace {

} // namespace

void Scene::updateCutPlane()
{
    tetMesh->updateVisibility();
    if (field)
        field->clipRegularGrid();
    if (arrangement)
        arrangement->clipToTetMesh();
    if (painter) {
        painter->layerDirty[0] = true;
        painter->layerDirty[1] = true;
    }
}

void Scene::setCutPlaneOffset(double offset)
{
    tetMesh->cutOffset = offset;
    tetMesh->cutSliderOffset = offset;
    updateCutPlane();
}

void Scene::setCutPlaneNormalFromView(double x, double y, double z)
{
    Vector3 n = transformDirection(inverse44(fromColumnMajor(appliedModelView.data())), Vector3(x, y, z));
    const double length = n.length();
    if (length > 0.0)
        n = n * (1.0 / length);
    tetMesh->cutNormal = n;
    updateCutPlane();
}

Vector3 Scene::cutNormalInEye() const
{
    return transformDirection(fromColumnMajor(appliedModelView.data()), tetMesh->cutNormal);
}
