#pragma once
// The records of the neutral-surface extraction: the input of one tetrahedron, what is computed
// once per tetrahedron, the direction samples the per-tetrahedron stages pass along, and the
// surface points of the results.

#include "math/DenseSolvers.h"
#include "math/TensorForms.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>
#include <string>
#include <vector>

// One tetrahedron of a field that is linear inside it.
struct NeutralTetInput {
    std::array<QuonMath::Vector3, 4> points;
    // (T11, T12, T13, T22, T23) of each vertex.
    std::array<QuonMath::Vector5d, 4> coeffs;
};

// A tetrahedron the surface may cross whose part an extraction could not build its own way, with a
// fixed text saying why; it is done on a subdivision instead.
struct NeutralTetProblem {
    int tet = 0;
    const char* reason = "";
    friend bool operator==(const NeutralTetProblem& a, const NeutralTetProblem& b)
    {
        return a.tet == b.tet && std::string(a.reason) == b.reason;
    }
};

// The texts of the problems.
namespace neutral_problem {
constexpr const char* openLoop = "face curves do not close into loops";
constexpr const char* triangulation = "region of directions not triangulated";
constexpr const char* negativeSide = "boundary direction on the negative side";
constexpr const char* faceCurves = "face curves not traced";
constexpr const char* unsound = "traced part off the surface or not joined";
} // namespace neutral_problem

struct NeutralTetInfo {
    std::array<QuonMath::Vector3, 4> points;
    // The inverse of [p1 − p0 | p2 − p0 | p3 − p0]; not finite for a flat tetrahedron.
    Eigen::Matrix3d inv_edges = Eigen::Matrix3d::Zero();
    std::array<QuonMath::Vector5d, 4> coeffs;
    // The same tensors as 3×3 matrices, for the products with directions.
    std::array<Eigen::Matrix3d, 4> tensors;
    // Eigenvectors of the dual tensor S as columns, ascending eigenvalues, right-handed.
    Eigen::Matrix3d frame = Eigen::Matrix3d::Identity();
    Eigen::Vector3d eigenvalues = Eigen::Vector3d::Zero();
    QuonMath::ColPivQR<5, 4> coeff_qr;
    // n+ and n−: the directions at which every weight of a sample vanishes.
    std::array<QuonMath::Vector3, 2> sing_dir;
    // When the four tensors are linearly dependent the dual tensor is noise, and so is whatever is
    // made from it: the tetrahedron is done on a subdivision instead.
    double rank_ratio = 1.0;
    bool dependent = false;
    // The dual tensor's two lower eigenvalues are equal: e2·T·e2 vanishes for every tensor of the
    // tetrahedron, so two sheets of the surface cross along the line where T·e2 = 0 and the chain
    // can neither join them manifold nor orient them there; done on a subdivision instead.
    bool sheets_cross = false;
    // det T keeps one strict sign over the whole tetrahedron: the surface misses it.
    bool det_one_sign = false;
};

struct NeutralSample {
    enum Kind { Sphere = 0, Singular = 1, EdgeCrossing = 2 };

    QuonMath::Vector3 dir;
    // Homogeneous barycentric weights of the surface point of dir, not normalised.
    Eigen::Vector4d bary = Eigen::Vector4d::Zero();
    int tet = 0;
    int kind = Sphere;
    // Singular: which singular direction; edge crossing: the edge code (first vertex in the low byte).
    int ref = 0;
};

struct NeutralSampleTriangle {
    std::array<NeutralSample, 3> s;
};

// Corners in cyclic order.
struct NeutralSampleQuad {
    std::array<NeutralSample, 4> q;
};

struct NeutralSurfacePoint {
    QuonMath::Vector3 pos;
    QuonMath::Vector3 dir;
    // Not normalised.
    QuonMath::Vector3 normal;
    int kind = 0;
};

struct NeutralClipTriangle {
    std::array<NeutralSurfacePoint, 3> p;
};

struct NeutralSurfaceQuad {
    std::array<NeutralSurfacePoint, 4> p;
};

// One vertex of the drawn triangles, 44 bytes: the homogeneous position (w = ±1, or 0 for a point
// at infinity), the direction with 1, the surface normal.
struct NeutralSurfaceVertex {
    float pos[4];
    float dir[4];
    float normal[3];
};
static_assert(sizeof(NeutralSurfaceVertex) == 44, "the vertex layout the shaders read");
