/*
 * Defines ModelMember's lookups. storage resolves a member pointer against the part of the model
 * its owner names, and number does the same for check boxes stored as ints. read and write
 * dispatch on the owner to the getter and setter, a number, or plain storage. Only the four value
 * types instantiated at the end exist, and the header's extern declarations keep other files from
 * instantiating more.
 */
#include "gui/PaneBindings.h"

#include "Fields/DegenerateCurvesState.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/SameFramePoints.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/TetMesh.h"

namespace {

// The part of the field that holds a member of that part.
template <class T>
DegenerateCurvesState& heldPart(TensorField3D& field, T DegenerateCurvesState::*)
{
    return field.degenerateCurves();
}
template <class T>
NeutralSurfaceState& heldPart(TensorField3D& field, T NeutralSurfaceState::*)
{
    return field.neutralSurface();
}
template <class T>
SameFramePoints& heldPart(TensorField3D& field, T SameFramePoints::*)
{
    return field.sameFramePoints();
}

} // namespace

template <class T>
T* ModelMember<T>::storage(const PaneModel& model) const
{
    Scene& scene = model.scene;
    switch (owner) {
    case Owner::field: return &(*scene.field.*fieldMember);
    case Owner::heldPart:
        // std::visit passes the active member pointer, and its class type selects the heldPart
        // overload that returns the part holding it.
        return std::visit([&](auto member) { return &(heldPart(*scene.field, member).*member); }, partMember);
    case Owner::scene: return &(scene.*sceneMember);
    case Owner::mesh: return &(*scene.tetMesh.*meshMember);
    // A missing painter yields null, so read gives nothing and write stores nothing.
    case Owner::painter: return scene.painter ? &(*scene.painter.*painterMember) : nullptr;
    case Owner::veronesePainter: return model.veronesePainter ? &(*model.veronesePainter.*painterMember) : nullptr;
    case Owner::found: return find(model, index);
    case Owner::none:
    case Owner::accessed:
    case Owner::painterNumber:
    // read and write handle the number and accessed owners before they call storage; none has
    // nothing to point at.
    case Owner::fieldNumber: break;
    }
    return nullptr;
}

template <class T>
int* ModelMember<T>::number(const PaneModel& model) const
{
    Scene& scene = model.scene;
    if (owner == Owner::painterNumber)
        return scene.painter ? &(*scene.painter.*painterNumber) : nullptr;
    if (owner == Owner::fieldNumber)
        return &(*scene.field.*fieldNumber);
    return nullptr;
}

template <class T>
std::optional<T> ModelMember<T>::read(const PaneModel& model) const
{
    if (owner == Owner::painterNumber || owner == Owner::fieldNumber) {
        // Any nonzero number reads as checked, not only onValue.
        if (const int* n = number(model))
            return T(*n != 0);
        return std::nullopt;
    }
    if (owner == Owner::accessed)
        return get(model, index);
    if (const T* value = storage(model))
        return *value;
    return std::nullopt;
}

template <class T>
void ModelMember<T>::write(const PaneModel& model, T value) const
{
    if (owner == Owner::painterNumber || owner == Owner::fieldNumber) {
        if (int* n = number(model))
            *n = value ? onValue : 0;
        return;
    }
    if (owner == Owner::accessed) {
        set(model, index, value);
        return;
    }
    if (T* stored = storage(model))
        *stored = value;
}

template class ModelMember<bool>;
template class ModelMember<int>;
template class ModelMember<float>;
template class ModelMember<double>;
