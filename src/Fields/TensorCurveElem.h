#pragma once
// The curve design element of the 3D field: a polyline along which the design imposes a tensor
// pattern, turned about the curve by orientation constraints (OConst) pinned at curve points and
// interpolated along it. The element reshapes a span of its curve around a dragged point with
// cubic Bezier pieces and has a text form that the element files embed. The field owns its
// curve elements.

#include "Fields/Hyperstreamline.h"
#include "ShapeObjects/GPElement.h"
#include "math/GPVector.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

// One orientation constraint: a rotation relative to the frame of the curve point it is bound to.
class OConst {
public:
    QuonMath::Quaternion rot{1.0, 0.0, 0.0, 0.0};
    // The bound point's axes LX, LY, LZ turned by rot, one per row.
    std::array<QuonMath::Vector3, 3> frame;
    OConst* next = nullptr;
    OConst* prev = nullptr;
    // Null until attached.
    StreamPoint* boundPoint = nullptr;
    // Normalised arc-length parameter along the curve.
    double t = 0.0;

    // frame from rot and the bound point's axes; nothing without a bound point.
    void updateFrame();
};

class TensorCurveElem : public GPElement {
public:
    // An element with an empty curve, for the element-file reader.
    TensorCurveElem();
    // An element whose curve is one point at start.
    explicit TensorCurveElem(const QuonMath::Vector3& start);
    // Deep-copies the curve, the design settings and the constraints (re-attached and
    // interpolated); the edit state starts idle.
    TensorCurveElem(const TensorCurveElem& other);
    TensorCurveElem& operator=(const TensorCurveElem&) = delete;
    ~TensorCurveElem();

    // Stores radius and sets spanStart and spanEnd to the points at more than radius of arc
    // length before and after cursorPoint, or to the curve's ends.
    void setEditSpan(double radius);
    // Rebuilds the curve between spanStart and spanEnd through cursorPoint, its tangent there
    // parallel to spanEnd − spanStart.
    void reshapeEditSpan();
    // Adds an identity constraint at p unless p is not on the curve or already carries one.
    void addOConst(StreamPoint* p);
    // Orders the constraints by parameter and binds each to its nearest curve point by parameter;
    // of two landing on one point the later is removed. One outside the curve's parameters stays
    // unbound, with a console line naming it.
    void attachOConsts();
    // One orientation per curve point, slerped between consecutive constraints.
    void interpolateOrientations();
    // Replaces the points strictly between a and b by the eight inner samples of the cubic with
    // control points a, a + ha, b + hb, b.
    void replaceSpanWithBezier(StreamPoint* a, StreamPoint* b, const QuonMath::Vector3& ha,
                               const QuonMath::Vector3& hb);

    // The constraints in curve order.
    std::vector<OConst*> oConstList() const;

    // 0 reshaping around cursorPoint, 1 being sketched, 2 a constraint being turned, 3 edit
    // finished, 4 idle.
    int32_t editState = 4;
    double editRadius = 0.4;
    // 0 "Regular", 1 "Wedge", 2 "Trisector".
    int32_t singType = 0;
    static constexpr int32_t singTypeCount = 3;
    double lpFactor = 0.0;
    double influenceDist = 0.0;
    // In turns.
    double constraintRotAboutCurve = 0.0;
    // Copied from the field's settings for new elements; nothing here reads them.
    double falloff = 0.0;
    double auxParameter = 0.0;
    double tensorScale = 1.0;
    // Per curve point, by the point's index.
    QuonMath::GPAttribute<StreamPoint, QuonMath::Quaternion> pointOrientations;
    StreamPoint* cursorPoint = nullptr;
    // The pointer in normalised device coordinates at the last press or drag that reshaped the
    // element (edit state 0).
    std::array<float, 2> pointerNdc = {0.0f, 0.0f};
    StreamPoint* spanStart = nullptr;
    StreamPoint* spanEnd = nullptr;
    std::unique_ptr<Hyperstreamline> curve;
    uint32_t oConstCount = 0;
    OConst* oConstHead = nullptr;
    OConst* oConstTail = nullptr;

private:
    friend std::istream& readTensorCurveElem(std::istream& in, TensorCurveElem& element);
    void appendOConst(OConst* c);
    void removeOConst(OConst* c);
    void deleteOConsts();
};

// n! for 0 ≤ n ≤ 32; any other n throws the int 1. Callers check the range first.
double cachedFactorial(int n);
// The Bezier curve of count control points (1 to 33) at n ≥ 2 equally spaced parameters into out;
// false, with one console line and out untouched, for other counts.
bool evaluateBezierSamples(const QuonMath::Vector3* controls, int count, int n, QuonMath::Vector3* out);
// The same on vectors; out is resized to n on success.
bool sampleBezierCurve(const std::vector<QuonMath::Vector3>& controls, int n, std::vector<QuonMath::Vector3>& out);

// Text form: labels and values each on a line, numbers with full double precision, the curve in
// its own text form and the constraints as "[rot=<w x y z>|t=…]". Type labels only when
// gStreamTextLabels is on; writer and reader must agree on it.
std::ostream& writeTensorCurveElem(std::ostream& out, TensorCurveElem& element);
// Reads the form above into a default-constructed element, then attaches and interpolates the
// constraints. A malformed record leaves the element unchanged, the stream failed and one
// console line saying why.
std::istream& readTensorCurveElem(std::istream& in, TensorCurveElem& element);
// One constraint's "[rot=<w x y z>|t=…]" (after "OConst" with labels on) into c's rot and t;
// on failure c is unchanged and the stream failed.
std::istream& readOConst(std::istream& in, OConst& c);
