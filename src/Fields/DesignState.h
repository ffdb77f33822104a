#pragma once
// The design of the discrete field: the point and curve elements, the settings the design
// panels edit, and the curve coordinates of the vertices while a curve element is applied.

#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem3D.h"
#include "math/GPVector.h"
#include "math/Matrix33.h"
#include "math/Vector3.h"

class TetVert;

struct DesignState {
    // Owned, index tracking on.
    QuonMath::GPVector<TensorElem3D> pointElements;
    QuonMath::GPVector<TensorCurveElem> curveElements;
    // Eraser: 0 "Cylinder", 1 "Sphere".
    int brushShape = 0;
    double brushRadius = 0.5;
    bool brushVisibleOnly = true;
    bool brushClearsAll = false;
    // 0 "Free", 1 "Fixed", 2 "Tangent", 3 "Tangent/Dir. Fixed".
    int designMode = 0;
    // The curve element being edited: one of curveElements, or null.
    TensorCurveElem* currentCurveElem = nullptr;
    // currentCurveElem as it was at the end of the last updateDesign (null after clearDesignElements);
    // compared by identity only.
    TensorCurveElem* lastAppliedCurveElem = nullptr;
    // Settings given to a new curve element.
    int newElemSingType = 0;
    double newElemLpFactor = 0.2;
    double newElemRotation = 0.0;
    double newElemSetting1 = 0.5;
    double newElemSetting2 = 0.0;
    double newElemInfluenceDist = 0.1;
    // The normal–normal value of the tensors written on the boundary.
    double boundaryNormalValue = -1.0;
    // Rotation reached so far per axis choice, and the axis choice 0 "X", 1 "Y", 2 "Z".
    QuonMath::Vector3 rotationAngles;
    int rotationAxis = 0;
    // 0 "Design", 1 "Editing", 2 "Linear Field Design".
    int designWorkflow = 2;
    double glyphScale = 0.35;
    // The curve editor's radius is 0.4·editSize².
    double editSize = 1.0;
    // Dragging a curve element moves it whole instead of bending its edit span.
    bool transformCurvesRigidly = false;
    // Per vertex, only during one updateDesign: distance and angle about the curve being
    // applied, the parameter of its closest point and the frame there.
    QuonMath::GPAttribute<TetVert, double> curveDistance;
    QuonMath::GPAttribute<TetVert, double> curveAngle;
    QuonMath::GPAttribute<TetVert, double> curveParam;
    QuonMath::GPAttribute<TetVert, QuonMath::Vector3> curveFrameX;
    QuonMath::GPAttribute<TetVert, QuonMath::Vector3> curveFrameY;
    QuonMath::GPAttribute<TetVert, QuonMath::Vector3> curveFrameZ;
    // Frees the storage of the six curve coordinate arrays.
    void releaseCurveCoordinates();
    // The grabbed orientation constraint and its handle forgotten (gActiveOConst, gGrabbedHandle).
    void forgetDesignSelection();
    // Deletes element e from curveElements (when it is there); e stops being current.
    void removeCurveElement(TensorCurveElem* e);
    // Appends a copy of currentCurveElem to curveElements; the copy does not become current.
    void copyCurrentCurveElem();
};

// An element's pattern tensor at local coordinates (x, y) across its curve, in the frame
// (across, across, along the curve).
void curveElementLocalTensor(const TensorCurveElem& element, QuonMath::Matrix33& L, double x, double y);
