#pragma once
// The maths the neutral-surface extraction shares: the tetrahedron's dual tensor and its frame
// (shared with the mode-surface tracer), the icosphere of directions, the weights of the surface
// point of a direction and their first-order terms at singular directions, the surface normal,
// the crossings of sphere arcs with the curves where one weight vanishes, and grid angles.

#include "math/Vector3.h"
#include "neutral_tracer/NeutralSurfaceRecords.h"

#include <Eigen/Core>

#include <array>
#include <utility>
#include <vector>

// The traceless tensor S Frobenius-orthogonal to the four columns the QR decomposed (det S ≥ 0),
// its ascending eigenvalues and right-handed eigenframe, and the unit pair (α, β) ∝
// (√(μ1 − μ0), √(μ2 − μ1)): the planes through e1 on which x·S·x = μ1·|x|² have the normals
// frame·(±α, 0, ±β); each caller chooses its own signs.
struct DualTensorFrame {
    Eigen::Matrix3d tensor;
    Eigen::Vector3d eigenvalues;
    Eigen::Matrix3d frame;
    double alpha = 0.0;
    double beta = 0.0;
};
DualTensorFrame dual_tensor_frame(const QuonMath::ColPivQR<5, 4>& coeff_qr);

// dual_tensor_frame for the neutral surfaces: μ1 made equal to μ0 where they differ by rounding
// only, so that the two singular directions then coincide exactly (α = 0) and the angle grid
// collapses its first and last rows as it should. (With det S ≥ 0, μ1 = μ2 cannot occur.)
DualTensorFrame neutral_dual_frame(const QuonMath::ColPivQR<5, 4>& coeff_qr);

// The smallest singular value of the four vertex coefficient vectors (the columns) relative to the
// largest; 0 when all four tensors are zero.
double vertex_tensor_rank_ratio(const Eigen::Matrix<double, 5, 4>& coeffs);
// Below this ratio the four tensors count as linearly dependent (the same noise level as the
// minors'): the tensors orthogonal to them then form a plane, and dual_tensor_frame's tensor is
// rounding noise in it, so nothing that rests on it may be drawn.
constexpr double dependentTensorRatio = 1e-8;
inline bool vertex_tensors_dependent(double rank_ratio)
{
    return !(rank_ratio >= dependentTensorRatio);
}

// Whether det T, the cubic over the tetrahedron of the four vertex tensors, keeps one strict sign
// on the whole closed tetrahedron: all twenty Bernstein coefficients (the mixed determinants of
// the vertex tensors) share it.
bool det_keeps_sign(const std::array<QuonMath::Vector5d, 4>& coeffs);

// The record of one input tetrahedron, with n+ = α·e0 + β·e2 and n− = α·e0 − β·e2.
NeutralTetInfo make_neutral_tet_info(const NeutralTetInput& input);

using SphereTriangle = std::array<int, 3>;
// The icosahedron subdivided `level` times: unit vertices, triangles counter-clockwise seen from
// outside, vertex i + 6 the antipode of vertex i.
void build_icosphere(unsigned level, std::vector<QuonMath::Vector3>& verts, std::vector<SphereTriangle>& tris);
// The vertex a subdivision step puts between icosphere vertices a and b: (a + b) made unit (the sum
// itself when it is 0). Either order gives the same bits.
QuonMath::Vector3 icosphere_midpoint(const QuonMath::Vector3& a, const QuonMath::Vector3& b);
// Calls emit(a', b', c') for the triangles that `levels` subdivision steps make of the icosphere
// triangle (a, b, c), in the order of build_icosphere's children: with `levels` more steps the
// icosphere's triangles come out, to the bit, triangle by triangle of the coarser one.
template <class Emit>
void subdivide_icosphere_triangle(const QuonMath::Vector3& a, const QuonMath::Vector3& b, const QuonMath::Vector3& c,
                                  unsigned levels, Emit&& emit)
{
    if (levels == 0) {
        emit(a, b, c);
        return;
    }
    const QuonMath::Vector3 m0 = icosphere_midpoint(b, c);
    const QuonMath::Vector3 m1 = icosphere_midpoint(c, a);
    const QuonMath::Vector3 m2 = icosphere_midpoint(a, b);
    subdivide_icosphere_triangle(a, m2, m1, levels - 1, emit);
    subdivide_icosphere_triangle(b, m0, m2, levels - 1, emit);
    subdivide_icosphere_triangle(c, m1, m0, levels - 1, emit);
    subdivide_icosphere_triangle(m0, m1, m2, levels - 1, emit);
}

// The real eigenvalues of the pencil M0·x = λ·M1·x as pairs (p, q) = (β, −Re α), so that
// p·M0 + q·M1 is singular, with (when asked) the unit real eigenvector.
struct PencilRoot {
    double p = 0.0;
    double q = 0.0;
    Eigen::Vector3d vector = Eigen::Vector3d::Zero();
};
struct PencilRoots {
    std::array<PencilRoot, 3> roots;
    int count = 0;
};
// None for a pencil with a non-finite entry or with both matrices zero, where the solver does not
// return; a zero M0 gives the single root (1, 0).
PencilRoots real_pencil_roots(const Eigen::Matrix3d& M0, const Eigen::Matrix3d& M1, bool vectors);
// The real roots, with vectors, of the pencil of two end tensors that lie on the segment between
// them: (p, q) signed so that p ≥ 0, kept when q ≥ 0 too; p·A + q·B annihilates the vector.
PencilRoots segment_pencil_roots(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B);

// Whether the two tensors annihilate one direction: the pencil A − λ·B is then singular and every
// point between them on the segment is neutral.
bool common_null_vector(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B);
// Whether two unit directions are the same up to sign, within the accuracy of a pencil's double
// root; false when either is not a unit vector.
bool same_direction(const QuonMath::Vector3& d, const QuonMath::Vector3& e);

using DirProducts = std::array<QuonMath::Vector3, 4>;

// (det[V1;V2;V3], −det[V0;V2;V3], det[V0;V1;V3], −det[V0;V1;V2]): Σ bk·Vk = 0.
Eigen::Vector4d kernel_minors(const DirProducts& V);
// The weights of the surface point of a direction that is not singular: kernel_minors, with each
// minor that is rounding of an exact 0 (a direction on a face's curve, as structured fields make
// whole arcs of) set to 0, so that it counts as on the face and not on a side chosen by noise.
Eigen::Vector4d direction_weights(const DirProducts& V);
// d/dt at 0 of kernel_minors(A + t·B).
Eigen::Vector4d kernel_minors_first_order(const DirProducts& A, const DirProducts& B);
// The weights samples approach as the direction moves from a singular direction (all minors of A
// vanish) towards the one of B: the lowest-order term in t of kernel_minors(A + t·B) that is above
// rounding noise. The first-order term vanishes where the tetrahedron's two singular directions
// coincide (a repeated eigenvalue of its dual tensor); its noise would put the points anywhere.
Eigen::Vector4d kernel_minors_limit(const DirProducts& A, const DirProducts& B);
// Tk·d for the four vertex tensors of the record.
DirProducts tensor_dir_products(const NeutralTetInfo& info, const QuonMath::Vector3& d);
// The spatial gradient of the linear function taking d·Vk at vertex k; not normalised.
QuonMath::Vector3 neutral_normal(const DirProducts& V, const Eigen::Matrix3d& inv_edges, const QuonMath::Vector3& d);
// The normal of the surface point of d towards increasing det T; not normalised. Where T·d = 0 the
// other two eigenvalues have opposite signs, so det T falls where d·T·d rises: −neutral_normal.
QuonMath::Vector3 surface_normal(const DirProducts& V, const Eigen::Matrix3d& inv_edges, const QuonMath::Vector3& d);
// Whether the surface of a tetrahedron with these inverse edges faces increasing det T when its
// triangles run counter-clockwise around their directions seen from outside the sphere, for
// directions whose weights sum to a positive number: the Jacobian of the map from directions to
// points has the sign of the weights' sum over det[p1 − p0 | p2 − p0 | p3 − p0].
bool sphere_order_faces_up(const Eigen::Matrix3d& inv_edges);

// The tensors of the three vertices other than k, ascending.
using FaceTensors = std::array<Eigen::Matrix3d, 3>;
FaceTensors face_tensors_of(const NeutralTetInfo& info, int k);

// The sample between A and B (weight vectors at one singular direction d) whose weight k is 0.
NeutralSample singular_face_crossing(int k, int ref, const Eigen::Vector4d& A, const Eigen::Vector4d& B,
                                     const QuonMath::Vector3& d, int tet);
// singular_face_crossing with its weights made reliable (kept_vertex_weights) in the tetrahedron.
NeutralSample singular_face_crossing_in(const NeutralTetInfo& info, int k, int ref, const Eigen::Vector4d& A,
                                        const Eigen::Vector4d& B, const QuonMath::Vector3& d, int tet);

// The size of the minors of V: rounding noise is measured against it.
double minors_scale(const DirProducts& V);
// Weights of direction d that are 0 outside the vertices of the bit mask `kept`, given `weights`
// computed for it (minors, or a combination of limit weights) and their natural size `scale`.
// Where every minor vanishes at d those weights are rounding noise: at the singular directions,
// and along a whole curve of directions when the vertex tensors are linearly dependent (the field
// vanishes at a point of the tetrahedron). Then the result is the null vector of the columns Tj·d
// of the kept vertices, of size `scale`, signed as `weights` where their sign is above noise, else
// with a positive sum (a point inside has positive weights).
Eigen::Vector4d kept_vertex_weights(const NeutralTetInfo& info, const QuonMath::Vector3& d, unsigned kept,
                                    const Eigen::Vector4d& weights, double scale);
// The direction between d0 and d1 nearest the arc's middle where weight k vanishes; the midpoint
// when the pencil has no real root there.
NeutralSample arc_face_crossing(int tet, const NeutralTetInfo& info, int k, const FaceTensors& face,
                                const QuonMath::Vector3& d0, const QuonMath::Vector3& d1);
// The other zero of weight k on the arc from a to b, where b's weight k is already 0; false when
// the weight keeps its sign.
std::pair<NeutralSample, bool> face_crossing_next_zero(int tet, const NeutralTetInfo& info, int k,
                                                       const FaceTensors& face, const NeutralSample& a,
                                                       const NeutralSample& b);
// Where weight k vanishes between two samples, singular ones (kind 1) included.
NeutralSample face_crossing(int tet, const NeutralTetInfo& info, int k, const FaceTensors& face,
                            const NeutralSample& first, const NeutralSample& second);

// (θ, φ), θ in [0, 2π] and φ in [0, π], of a direction p in a tetrahedron's eigenframe.
std::pair<double, double> direction_to_grid_angles(const QuonMath::Vector3& p, double a, double b);
