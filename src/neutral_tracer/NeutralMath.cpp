// The shared maths of the neutral-surface extraction.
#include "neutral_tracer/NeutralMath.h"

#include "math/Constants.h"
#include "math/DenseSolvers.h"
#include "math/GeometryHelpers.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <map>

using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

// Minors below this fraction of their size are rounding noise.
constexpr double minorsReliable = 1e-8;

// Scalar triple product a·(b×c), the determinant of the 3×3 matrix whose rows are a, b and c.
double det3(const Vector3& a, const Vector3& b, const Vector3& c)
{
    return Vector3::dot(a, Vector3::cross(b, c));
}

// d/dt at 0 of det[a + t·A; b + t·B; c + t·C].
double det3_first_order(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& A, const Vector3& B,
                        const Vector3& C)
{
    // The determinant is linear in each row, so the t-linear term perturbs exactly one row at a
    // time and keeps the other two as they are.
    return det3(A, b, c) + det3(a, B, c) + det3(a, b, C);
}

// The coefficient of t² in det[a + t·A; b + t·B; c + t·C].
double det3_second_order(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& A, const Vector3& B,
                         const Vector3& C)
{
    // Each term perturbs two of the three rows; with det3_first_order, det3(a, b, c) and det3(A,
    // B, C) this completes the cubic in t.
    return det3(a, B, C) + det3(A, b, C) + det3(A, B, c);
}

// Scale that makes the minor thresholds relative; 0 when all four vectors are zero.
double largest_length(const DirProducts& V)
{
    double largest = 0.0;
    for (const Vector3& v : V)
        largest = std::max(largest, v.length());
    return largest;
}

Vector3 times(const Eigen::Matrix3d& T, const Vector3& d)
{
    // Matrix–vector product T·d written out row by row on the library's own vector type.
    return {T(0, 0) * d.x + T(0, 1) * d.y + T(0, 2) * d.z, T(1, 0) * d.x + T(1, 1) * d.y + T(1, 2) * d.z,
            T(2, 0) * d.x + T(2, 1) * d.y + T(2, 2) * d.z};
}

std::array<Vector3, 3> face_products(const FaceTensors& face, const Vector3& d)
{
    // Applies each of the face's three tensors to the same direction, keeping the face's order.
    std::array<Vector3, 3> rows;
    for (int f = 0; f < 3; ++f)
        rows[f] = times(face[f], d);
    return rows;
}

Vector3 unit_if_possible(const Vector3& d)
{
    const double l2 = d.lengthSquared();
    // A zero vector comes back unchanged instead of being divided by zero, so callers can receive
    // a non-unit result.
    return l2 > 0.0 ? d / std::sqrt(l2) : d;
}

// The midpoint of the arc, the fallback when no crossing is determined.
Vector3 arc_middle(const Vector3& d0, const Vector3& d1)
{
    const Vector3 m = d0 + d1;
    // When d0 and d1 are antipodal the sum vanishes and d0 is returned.
    return m.lengthSquared() > 0.0 ? unit_if_possible(m) : d0;
}

// p·d0 + q·d1 for the root (p, q) nearest the middle of the arc, the first on a tie.
struct ArcRootChooser {
    // Starting at infinity lets the first root with a finite score win; the strict comparison
    // below keeps the earlier of two equal scores.
    double best = std::numeric_limits<double>::infinity();
    Vector3 dir;
    bool found = false;

    void offer(double p, double q, const Vector3& d0, const Vector3& d1)
    {
        // The homogeneous pairs (p, q) and (-p, -q) name the same direction, so the sign is fixed
        // with p + q ≥ 0 before scoring.
        if (p + q < 0.0) {
            p = -p;
            q = -q;
        }
        // Score 0 is the arc middle (p = q), 1 an end point, and above 1 lies outside the arc;
        // e.g. (1, 3) scores 2/4 = 0.5. With p + q = 0 the score is infinite or NaN and never
        // beats best.
        const double score = std::abs(p - q) / (p + q);
        if (score < best) {
            best = score;
            dir = unit_if_possible(d0 * p + d1 * q);
            found = true;
        }
    }
};

// Weights on the face opposite vertex k: kernel minors of the four direction products with weight
// k forced to 0, recomputed from a null vector if they collapsed to noise. The mask clears bit k,
// e.g. k = 2 gives 0b1011, keeping vertices 0, 1 and 3.
NeutralSample sample_on_face(int tet, const NeutralTetInfo& info, int k, const Vector3& d)
{
    NeutralSample s;
    s.dir = d;
    const DirProducts V = tensor_dir_products(info, d);
    s.bary = direction_weights(V);
    s.bary[k] = 0.0;
    s.bary = kept_vertex_weights(info, d, 0xFu & ~(1u << k), s.bary, minors_scale(V));
    s.tet = tet;
    s.kind = NeutralSample::Sphere;
    return s;
}

} // namespace

DualTensorFrame dual_tensor_frame(const QuonMath::ColPivQR<5, 4>& coeff_qr)
{
    // The fifth column of Q, orthogonal to its first four columns and so to the span of the
    // coefficient columns when they have rank 4.
    const Vector5d r = QuonMath::applyHouseholderQ(coeff_qr, Vector5d::Unit(4));
    DualTensorFrame out;
    Eigen::Matrix3d& S = out.tensor;
    // The five entries fill a symmetric matrix whose diagonal sums to (2r0 − r3 + 2r3 − r0 − r0 −
    // r3)/3 = 0, so S is traceless.
    S << (2.0 * r(0) - r(3)) / 3.0, r(1) / 2.0, r(2) / 2.0, //
        r(1) / 2.0, (2.0 * r(3) - r(0)) / 3.0, r(4) / 2.0,  //
        r(2) / 2.0, r(4) / 2.0, -(r(0) + r(3)) / 3.0;
    // For a 3×3 matrix det(−S) = −det(S), so this makes the determinant non-negative; the
    // eigenvalues change sign with S.
    if (S.determinant() < 0.0)
        S = -S;
    const QuonMath::SymmetricEigen3 eigen = QuonMath::symmetricEigen(S);
    out.eigenvalues = eigen.eigenvalues;
    out.frame = eigen.eigenvectors;
    // Negating one eigenvector column makes the frame a rotation without changing the
    // eigen-decomposition.
    if (out.frame.determinant() < 0.0)
        out.frame.col(1) = -out.frame.col(1);
    const Eigen::Vector3d& mu = out.eigenvalues;
    // The gaps are clamped at 0 so rounding cannot feed a negative into sqrt; the indexing treats
    // mu(0) as the smallest eigenvalue and mu(2) as the largest.
    out.alpha = std::sqrt(std::max(mu(1) - mu(0), 0.0));
    out.beta = std::sqrt(std::max(mu(2) - mu(1), 0.0));
    // Normalised so alpha² + beta² = 1; e.g. eigenvalues (−2, 1, 1) give sqrt(3) and 0, hence
    // alpha = 1, beta = 0. With three equal eigenvalues both stay 0.
    const double length = std::sqrt(out.alpha * out.alpha + out.beta * out.beta);
    if (length > 0.0) {
        out.alpha /= length;
        out.beta /= length;
    }
    return out;
}

DualTensorFrame neutral_dual_frame(const QuonMath::ColPivQR<5, 4>& coeff_qr)
{
    // Eigenvalues of a unit tensor are accurate to about this much of their spread.
    constexpr double repeatedEigenvalue = 1e-12;
    DualTensorFrame dual = dual_tensor_frame(coeff_qr);
    Eigen::Vector3d& mu = dual.eigenvalues;
    // A zero spread also passes (0 ≤ 0), so three equal eigenvalues are handled like a repeated
    // lower pair, with alpha = 0 and beta = 1.
    if (mu(1) - mu(0) <= repeatedEigenvalue * (mu(2) - mu(0))) {
        mu(1) = mu(0);
        dual.alpha = 0.0;
        dual.beta = 1.0;
    }
    return dual;
}

double vertex_tensor_rank_ratio(const Eigen::Matrix<double, 5, 4>& coeffs)
{
    const Eigen::Vector4d sigma = QuonMath::singularValues(coeffs);
    // Smallest over largest singular value of the 5×4 matrix, 0 meaning rank-deficient; a zero
    // matrix reports 0 rather than dividing by zero.
    return sigma(0) > 0.0 ? sigma(3) / sigma(0) : 0.0;
}

bool det_keeps_sign(const std::array<Vector5d, 4>& coeffs)
{
    std::array<Eigen::Matrix3d, 4> T;
    std::array<double, 4> det;
    for (int k = 0; k < 4; ++k) {
        T[k] = QuonMath::tensor5_to_matrix(coeffs[k]);
        det[k] = T[k].determinant();
    }
    // The mixed determinant D(A, B, C) by polarisation of the cubic form det.
    const auto mixed = [&](int a, int b, int c) {
        // The identity holds for any three arguments of the symmetric trilinear form, so repeated
        // indices such as (a, a, c) work as well.
        const double abc = (T[a] + T[b] + T[c]).determinant();
        const double ab = (T[a] + T[b]).determinant(), ac = (T[a] + T[c]).determinant();
        const double bc = (T[b] + T[c]).determinant();
        return (abc - ab - ac - bc + det[a] + det[b] + det[c]) / 6.0;
    };
    // For λ_k ≥ 0, det(Σ λ_k·T_k) expands into these 20 terms (a ≤ b ≤ c) with positive
    // multinomial weights, so one shared strict sign keeps the determinant of every such
    // combination at that sign; any zero term makes the result false.
    bool positive = true;
    bool negative = true;
    for (int a = 0; a < 4; ++a)
        for (int b = a; b < 4; ++b)
            for (int c = b; c < 4; ++c) {
                const double d = a == b && b == c ? det[a] : mixed(a, b, c);
                positive = positive && d > 0.0;
                negative = negative && d < 0.0;
            }
    return positive || negative;
}

NeutralTetInfo make_neutral_tet_info(const NeutralTetInput& input)
{
    NeutralTetInfo info;
    info.points = input.points;
    info.coeffs = input.coeffs;
    for (int k = 0; k < 4; ++k)
        info.tensors[k] = QuonMath::tensor5_to_matrix(input.coeffs[k]);
    // Columns are the edges from vertex 0, so the inverse maps an offset from vertex 0 to the
    // barycentric weights of vertices 1 to 3.
    Eigen::Matrix3d edges;
    for (int k = 0; k < 3; ++k) {
        const Vector3 e = input.points[k + 1] - input.points[0];
        edges.col(k) = Eigen::Vector3d(e.x, e.y, e.z);
    }
    info.inv_edges = edges.inverse();
    Eigen::Matrix<double, 5, 4> C;
    for (int k = 0; k < 4; ++k)
        C.col(k) = input.coeffs[k];
    info.rank_ratio = vertex_tensor_rank_ratio(C);
    info.dependent = vertex_tensors_dependent(info.rank_ratio);
    info.det_one_sign = det_keeps_sign(input.coeffs);
    // The QR must exist before neutral_dual_frame, which reads its fifth Householder column.
    info.coeff_qr = QuonMath::colPivQR(C);
    const DualTensorFrame dual = neutral_dual_frame(info.coeff_qr);
    info.frame = dual.frame;
    info.eigenvalues = dual.eigenvalues;
    // The frame is orthonormal and alpha² + beta² = 1, so both directions are unit, mirrored about
    // the first eigenvector in the plane of the first and third; with alpha = 0 they are ± the
    // third eigenvector.
    const Eigen::Vector3d plus = dual.frame * Eigen::Vector3d(dual.alpha, 0.0, dual.beta);
    const Eigen::Vector3d minus = dual.frame * Eigen::Vector3d(dual.alpha, 0.0, -dual.beta);
    info.sing_dir = {Vector3(plus.x(), plus.y(), plus.z()), Vector3(minus.x(), minus.y(), minus.z())};
    // A middle eigenvalue of 0 crosses two sheets as equal lower ones do (the classification left
    // strips of them out along the faces); relative to the spread of the three, with rounding.
    constexpr double crossing = 1e-9;
    const double middle = std::abs(dual.eigenvalues(1)) / (dual.eigenvalues(2) - dual.eigenvalues(0));
    // The || short-circuits on alpha == 0, which covers three equal eigenvalues, where middle
    // would divide by a zero spread.
    info.sheets_cross = !info.dependent && (dual.alpha == 0.0 || middle <= crossing);
    return info;
}

Vector3 icosphere_midpoint(const Vector3& a, const Vector3& b)
{
    // Projects the chord midpoint back onto the unit sphere; antipodal inputs give the zero
    // vector.
    return unit_if_possible(a + b);
}

void build_icosphere(unsigned level, std::vector<Vector3>& verts, std::vector<SphereTriangle>& tris)
{
    // a² + b² = 1, so all twelve seed vertices have unit length; vertex i + 6 is the antipode of
    // vertex i.
    const double a = 0.5257311121191336;
    const double b = 0.8506508083520399;
    verts = {{0, a, b}, {0, -a, b}, {b, 0, a}, {-b, 0, a}, {a, b, 0}, {-a, b, 0}};
    for (int i = 0; i < 6; ++i)
        verts.push_back(-verts[i]);
    tris = {{0, 5, 3},  {0, 3, 1}, {0, 1, 2}, {0, 2, 4}, {0, 4, 5},
            {1, 3, 10}, {3, 5, 8}, {5, 4, 7}, {4, 2, 9}, {2, 1, 11}};
    // The antipodal map reverses orientation, so swapping the first two indices winds the lower
    // ten triangles like the upper ten.
    for (int i = 0; i < 10; ++i)
        tris.push_back({(tris[i][1] + 6) % 12, (tris[i][0] + 6) % 12, (tris[i][2] + 6) % 12});

    for (unsigned step = 0; step < level; ++step) {
        std::vector<SphereTriangle> old;
        old.swap(tris);
        tris.reserve(old.size() * 4);
        // Keyed by the unordered edge so the two triangles sharing an edge reuse one midpoint;
        // level L yields 20·4^L triangles and 10·4^L + 2 vertices, e.g. 80 and 42 at level 1.
        std::map<std::pair<int, int>, int> midpoints;
        auto midpoint = [&](int p, int q) {
            const std::pair<int, int> key(std::min(p, q), std::max(p, q));
            const auto found = midpoints.find(key);
            if (found != midpoints.end())
                return found->second;
            verts.push_back(icosphere_midpoint(verts[p], verts[q]));
            const int index = static_cast<int>(verts.size()) - 1;
            midpoints.emplace(key, index);
            return index;
        };
        for (const SphereTriangle& t : old) {
            const int m0 = midpoint(t[1], t[2]);
            const int m1 = midpoint(t[2], t[0]);
            const int m2 = midpoint(t[0], t[1]);
            // Each corner child joins a corner to the midpoints of its two edges in the parent's
            // winding; the fourth child is the central triangle.
            tris.push_back({t[0], m2, m1});
            tris.push_back({t[1], m0, m2});
            tris.push_back({t[2], m1, m0});
            tris.push_back({m0, m1, m2});
        }
    }
}

PencilRoots real_pencil_roots(const Eigen::Matrix3d& M0, const Eigen::Matrix3d& M1, bool vectors)
{
    PencilRoots out;
    // Non-finite input or an all-zero pencil yields no roots.
    if (!M0.allFinite() || !M1.allFinite() || (M0.isZero(0.0) && M1.isZero(0.0)))
        return out;
    // With M0 zero, (p, q) = (1, 0) makes p·M0 + q·M1 zero, so it is reported as the single root,
    // with an arbitrary vector.
    if (M0.isZero(0.0)) {
        out.roots[0] = {1.0, 0.0, Eigen::Vector3d::UnitX()};
        out.count = 1;
        return out;
    }
    const QuonMath::GeneralizedEigenResult<3> pencil = QuonMath::generalizedEigen<3>(M0, M1, vectors);
    if (!pencil.success)
        return out;
    // Complex eigenvalues are skipped; each real one becomes the homogeneous pair (beta, −alpha),
    // so an infinite eigenvalue arrives as p = 0 without any division. At most three roots fit.
    for (int i = 0; i < 3; ++i) {
        if (pencil.alphas(i).imag() != 0.0)
            continue;
        PencilRoot& root = out.roots[out.count++];
        root.p = pencil.betas(i);
        root.q = -pencil.alphas(i).real();
        if (vectors)
            root.vector = pencil.eigenvectors.col(i).real();
    }
    return out;
}

PencilRoots segment_pencil_roots(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B)
{
    const PencilRoots all = real_pencil_roots(A, B, true);
    PencilRoots out;
    for (int i = 0; i < all.count; ++i) {
        PencilRoot root = all.roots[i];
        // Sign-normalised to p ≥ 0, after which only roots with q ≥ 0, the non-negative
        // combinations of A and B, are kept.
        if (root.p < 0.0) {
            root.p = -root.p;
            root.q = -root.q;
        }
        if (root.q >= 0.0)
            out.roots[out.count++] = root;
    }
    return out;
}

bool common_null_vector(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B)
{
    Eigen::Matrix<double, 6, 3> stacked;
    stacked << A, B;
    const Eigen::Vector3d sigma = QuonMath::singularValues(stacked);
    // The smallest singular value of [A; B] is near 0 only when one unit vector is almost
    // annihilated by both; two zero matrices count as sharing one.
    return sigma(2) <= minorsReliable * sigma(0);
}

bool same_direction(const Vector3& d, const Vector3& e)
{
    // A double root of a pencil is accurate to about the square root of the rounding.
    constexpr double doubleRootAccuracy = 1e-6;
    // Both must be unit to about 1e-6; the cross-product test also accepts opposite directions.
    const bool units = std::abs(d.lengthSquared() - 1.0) < 1e-6 && std::abs(e.lengthSquared() - 1.0) < 1e-6;
    return units && Vector3::cross(d, e).length() <= doubleRootAccuracy;
}

Eigen::Vector4d kernel_minors(const DirProducts& V)
{
    // Alternating-sign 3×3 minors of the 3×4 matrix [V0 V1 V2 V3], which satisfy Σ m_k·V_k = 0.
    // For V = (e1, e2, e3, e1+e2+e3) they are (1, 1, 1, −1).
    return {det3(V[1], V[2], V[3]), -det3(V[0], V[2], V[3]), det3(V[0], V[1], V[3]), -det3(V[0], V[1], V[2])};
}

Eigen::Vector4d kernel_minors_first_order(const DirProducts& A, const DirProducts& B)
{
    // The t-linear term of kernel_minors(A + t·B), each minor expanded with det3_first_order.
    return {det3_first_order(A[1], A[2], A[3], B[1], B[2], B[3]), -det3_first_order(A[0], A[2], A[3], B[0], B[2], B[3]),
            det3_first_order(A[0], A[1], A[3], B[0], B[1], B[3]),
            -det3_first_order(A[0], A[1], A[2], B[0], B[1], B[2])};
}

namespace {

// Weights of a limit below this fraction of their natural size are rounding of an exact 0: the
// blown-up segment lies on a face (or ends on an edge) there, and their noise would clip it away.
constexpr double limitWeightNoise = 1e-12;

Eigen::Vector4d without_noise(Eigen::Vector4d weights, double scale)
{
    // Entries at most limitWeightNoise·scale become exact zeros; larger ones keep their value and
    // sign.
    for (int k = 0; k < 4; ++k)
        if (std::abs(weights[k]) <= limitWeightNoise * scale)
            weights[k] = 0.0;
    return weights;
}

} // namespace

Eigen::Vector4d direction_weights(const DirProducts& V)
{
    // Each minor is a triple product of three direction products, so its natural size is the cube
    // of their largest length.
    return without_noise(kernel_minors(V), minors_scale(V));
}

// Direction of kernel_minors(A + t·B) as t → 0+ when the minors of A vanish: the lowest-order term
// that stands out from its natural size, a²b for first order, ab² for second, and finally the t³
// term, which is kernel_minors(B).
Eigen::Vector4d kernel_minors_limit(const DirProducts& A, const DirProducts& B)
{
    const double a = largest_length(A);
    const double b = largest_length(B);
    const Eigen::Vector4d first = kernel_minors_first_order(A, B);
    if (first.cwiseAbs().maxCoeff() > minorsReliable * a * a * b)
        return without_noise(first, a * a * b);
    const Eigen::Vector4d second(
        det3_second_order(A[1], A[2], A[3], B[1], B[2], B[3]), -det3_second_order(A[0], A[2], A[3], B[0], B[2], B[3]),
        det3_second_order(A[0], A[1], A[3], B[0], B[1], B[3]), -det3_second_order(A[0], A[1], A[2], B[0], B[1], B[2]));
    if (second.cwiseAbs().maxCoeff() > minorsReliable * a * b * b)
        return without_noise(second, a * b * b);
    return kernel_minors(B);
}

DirProducts tensor_dir_products(const NeutralTetInfo& info, const Vector3& d)
{
    DirProducts V;
    for (int k = 0; k < 4; ++k)
        V[k] = times(info.tensors[k], d);
    return V;
}

Vector3 neutral_normal(const DirProducts& V, const Eigen::Matrix3d& inv_edges, const Vector3& d)
{
    // s_k = d·T_k·d. The linear function over the tet with these vertex values has a gradient g
    // with Eᵀg equal to the edge differences s_k − s_0, solved here with inv_edges transposed.
    const double s0 = Vector3::dot(d, V[0]);
    const Eigen::Vector3d g =
        inv_edges.transpose() *
        Eigen::Vector3d(Vector3::dot(d, V[1]) - s0, Vector3::dot(d, V[2]) - s0, Vector3::dot(d, V[3]) - s0);
    return {g.x(), g.y(), g.z()};
}

Vector3 surface_normal(const DirProducts& V, const Eigen::Matrix3d& inv_edges, const Vector3& d)
{
    return -neutral_normal(V, inv_edges, d);
}

bool sphere_order_faces_up(const Eigen::Matrix3d& inv_edges)
{
    // det(E⁻¹) has the sign of det(E), positive when the edges from vertex 0 form a right-handed
    // triple.
    return inv_edges.determinant() > 0.0;
}

FaceTensors face_tensors_of(const NeutralTetInfo& info, int k)
{
    FaceTensors face;
    // The three tensors other than k, in ascending vertex order.
    for (int v = 0, f = 0; v < 4; ++v) {
        if (v != k)
            face[f++] = info.tensors[v];
    }
    return face;
}

NeutralSample singular_face_crossing(int k, int ref, const Eigen::Vector4d& A, const Eigen::Vector4d& B,
                                     const Vector3& d, int tet)
{
    // Weight k of first·A + second·B is −B[k]·A[k] + A[k]·B[k] = 0; the sign makes first + second
    // ≥ 0. E.g. A[k] = 2, B[k] = −1 gives first = 1, second = 2.
    double first = -B[k];
    double second = A[k];
    if (A[k] - B[k] < 0.0) {
        first = B[k];
        second = -A[k];
    }
    NeutralSample s;
    s.dir = d;
    s.bary = first * A + second * B;
    // Set exactly, as the cancellation above leaves rounding.
    s.bary[k] = 0.0;
    s.tet = tet;
    s.kind = NeutralSample::Singular;
    s.ref = ref;
    return s;
}

NeutralSample singular_face_crossing_in(const NeutralTetInfo& info, int k, int ref, const Eigen::Vector4d& A,
                                        const Eigen::Vector4d& B, const Vector3& d, int tet)
{
    NeutralSample s = singular_face_crossing(k, ref, A, B, d, tet);
    // A weight that cancels to rounding of its two terms is an exact 0 (the crossing is on an edge
    // of the face): its noise would put the point outside another face on one side of a segment
    // and inside on the other, and the two sides would not join.
    for (int j = 0; j < 4; ++j)
        if (std::abs(s.bary[j]) <= limitWeightNoise * (std::abs(B[k] * A[j]) + std::abs(A[k] * B[j])))
            s.bary[j] = 0.0;
    // Size of the products of A and B entries from which the weights were built.
    const double scale = A.cwiseAbs().maxCoeff() * B.cwiseAbs().maxCoeff();
    // Keeps the vertices other than k and recomputes only when the weights collapsed to noise.
    s.bary = kept_vertex_weights(info, d, 0xFu & ~(1u << k), s.bary, scale);
    return s;
}

double minors_scale(const DirProducts& V)
{
    const double largest = largest_length(V);
    // Cube of the largest length, the natural size of a triple product of the vectors.
    return largest * largest * largest;
}

Eigen::Vector4d kept_vertex_weights(const NeutralTetInfo& info, const Vector3& d, unsigned kept,
                                    const Eigen::Vector4d& weights, double scale)
{
    // The sign of weights is trusted down to this fraction of their size.
    constexpr double noise = 1e-12;
    // Only weights that all fell to at most minorsReliable·scale are replaced; a NaN maximum fails
    // the test and the weights return unchanged.
    if (!(weights.cwiseAbs().maxCoeff() <= minorsReliable * scale))
        return weights;
    const DirProducts V = tensor_dir_products(info, d);
    std::array<int, 4> vertex{};
    Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4> columns(3, 0);
    // Columns are collected in ascending vertex order, and vertex maps each column back to its
    // vertex.
    for (int j = 0; j < 4; ++j) {
        if (kept & (1u << j)) {
            columns.conservativeResize(3, columns.cols() + 1);
            columns.col(columns.cols() - 1) << V[j].x, V[j].y, V[j].z;
            vertex[columns.cols() - 1] = j;
        }
    }
    const Eigen::Index m = columns.cols();
    // Only two or three kept vertices are handled; other masks return the weights unchanged.
    if (m < 2 || m > 3)
        return weights;
    const QuonMath::SingularSystem3 svd = QuonMath::singularSystem(columns);
    const Eigen::Vector3d& sigma = svd.values;
    // A null vector only when the columns are dependent, and one only.
    if (!(sigma(m - 1) <= minorsReliable * sigma(0)) || !(sigma(m - 2) > minorsReliable * sigma(0)))
        return weights;
    Eigen::Vector4d out = Eigen::Vector4d::Zero();
    // The right singular vector of the smallest singular value spans the null space; its entries
    // go to their vertices and the rest stay 0.
    for (Eigen::Index i = 0; i < m; ++i)
        out[vertex[i]] = svd.V(i, m - 1);
    const double agreement = out.dot(weights);
    // The sign follows the old weights when their agreement is clear, otherwise the weights are
    // made to sum positive; the result is scaled to scale.
    const bool flip = std::abs(agreement) > noise * scale ? agreement < 0.0 : out.sum() < 0.0;
    return (flip ? -scale : scale) * out;
}

NeutralSample arc_face_crossing(int tet, const NeutralTetInfo& info, int k, const FaceTensors& face, const Vector3& d0,
                                const Vector3& d1)
{
    const std::array<Vector3, 3> r0 = face_products(face, d0);
    const std::array<Vector3, 3> r1 = face_products(face, d1);
    Eigen::Matrix3d M0;
    Eigen::Matrix3d M1;
    // Face products are linear in the direction, so the rows of p·d0 + q·d1 are p·M0 + q·M1 and
    // the pencil of M0 and M1 covers the face rows along the arc.
    for (int f = 0; f < 3; ++f) {
        M0.row(f) << r0[f].x, r0[f].y, r0[f].z;
        M1.row(f) << r1[f].x, r1[f].y, r1[f].z;
    }
    const PencilRoots roots = real_pencil_roots(M0, M1, false);
    ArcRootChooser chooser;
    for (int i = 0; i < roots.count; ++i)
        chooser.offer(roots.roots[i].p, roots.roots[i].q, d0, d1);
    // The root nearest the arc middle wins; with no real root the arc midpoint is used.
    return sample_on_face(tet, info, k, chooser.found ? chooser.dir : arc_middle(d0, d1));
}

std::pair<NeutralSample, bool> face_crossing_next_zero(int tet, const NeutralTetInfo& info, int k,
                                                       const FaceTensors& face, const NeutralSample& a,
                                                       const NeutralSample& b)
{
    std::array<Vector3, 3> ra = face_products(face, a.dir);
    std::array<Vector3, 3> rb = face_products(face, b.dir);
    // Negating all three rows negates det3, so for odd k det3(ra) matches kernel_minors(Va)[k],
    // which carries the sign (−1)^k.
    if (k % 2 == 1) {
        for (int f = 0; f < 3; ++f) {
            ra[f] = -ra[f];
            rb[f] = -rb[f];
        }
    }
    // For the weight at u·a + v·b, X is the coefficient of u·v² and Y that of u²·v; alpha below is
    // the u³ one.
    const double X = det3_first_order(rb[0], rb[1], rb[2], ra[0], ra[1], ra[2]);
    const double Y = det3_first_order(ra[0], ra[1], ra[2], rb[0], rb[1], rb[2]);
    // The weight of a from its direction: a singular sample, or one whose weights were taken from
    // a null vector, stores weights of another size, while the arc's weight is 0 there.
    const DirProducts Va = tensor_dir_products(info, a.dir);
    // Near a the weight takes the sign of alpha and near b that of X, so equal signs rule out a
    // crossing on the arc.
    double alpha = kernel_minors(Va)[k];
    if (std::abs(alpha) <= minorsReliable * minors_scale(Va))
        alpha = 0.0;
    // With a zero at a too, the weight is u·v·(Y·u + X·v): a sign change inside needs X·Y < 0.
    if (alpha != 0.0 ? (alpha >= 0.0) == (X >= 0.0) : !(X * Y < 0.0))
        return {NeutralSample{}, false};
    // The cubic factors as u times alpha·u² + Y·u·v + X·v², whose roots are sought; the
    // discriminant argument Y²/4 − alpha·X is clamped at 0 against rounding.
    const QuonMath::QuadraticRoots roots =
        QuonMath::solve_quadratic(alpha, Y / 2.0, X, std::max(0.0, Y * Y / 4.0 - alpha * X));
    ArcRootChooser chooser;
    for (int i = 0; i < roots.count; ++i)
        chooser.offer(roots.roots(0, i), roots.roots(1, i), a.dir, b.dir);
    return {sample_on_face(tet, info, k, chooser.found ? chooser.dir : arc_middle(a.dir, b.dir)), true};
}

NeutralSample face_crossing(int tet, const NeutralTetInfo& info, int k, const FaceTensors& face,
                            const NeutralSample& first, const NeutralSample& second)
{
    const bool firstSingular = first.kind == NeutralSample::Singular;
    const bool secondSingular = second.kind == NeutralSample::Singular;
    // Both singular: their stored weights are combined so that weight k cancels.
    if (firstSingular && secondSingular)
        return singular_face_crossing_in(info, k, first.ref, first.bary, second.bary, first.dir, tet);
    // Neither singular: the crossing is sought on the arc between the two directions.
    if (!firstSingular && !secondSingular)
        return arc_face_crossing(tet, info, k, face, first.dir, second.dir);
    const NeutralSample& s = firstSingular ? first : second;
    const NeutralSample& g = firstSingular ? second : first;
    // Mixed: first look for a zero along the arc from the regular sample g to the singular sample
    // s.
    const std::pair<NeutralSample, bool> next = face_crossing_next_zero(tet, info, k, face, g, s);
    if (next.second)
        return next.first;
    // Otherwise cancel against the limit of the minors as the direction leaves s towards g.
    return singular_face_crossing_in(
        info, k, s.ref, s.bary, kernel_minors_limit(tensor_dir_products(info, s.dir), tensor_dir_products(info, g.dir)),
        s.dir, tet);
}

std::pair<double, double> direction_to_grid_angles(const Vector3& p, double a, double b)
{
    using Complex = std::complex<double>;
    const Complex w(p.x, p.y);
    const Complex u(p.x - p.z * a, p.y);
    const Complex v(p.x + p.z * a, p.y);
    // Principal square roots of u and v are taken separately; their product can differ in sign
    // from the principal root of u·v.
    const Complex S = std::sqrt(u) * std::sqrt(v) + w;
    // atan2 lies in [−π, π], so theta lies in [0, 2π] and equals the angle of S modulo 2π.
    const double theta = std::atan2(-S.imag(), -S.real()) + QuonMath::pi;
    const double zzb = p.z * p.z * b;
    // M ≥ zzb keeps the denominator non-negative; with p.z = 0 and M > 0, phi is π/2.
    const double M = std::max(zzb, std::norm(S));
    const double phi = QuonMath::pi / 2.0 - std::atan(2.0 * p.z * std::sqrt(M) / (M - zzb));
    return {theta, phi};
}
