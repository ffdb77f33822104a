// The critical points of the mode on the plane of three traceless tensors: the degenerate
// directions as common zeros of two conics, then the other stationary directions of the cubic form
// tr(T³) on the sphere of the span as roots of a cubic in x : y.
#include "neutral_tracer/ModeCriticalPoints.h"

#include "math/DenseSolvers.h"
#include "neutral_tracer/ConicPencils.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/RotatedEigenframe.h"
#include "neutral_tracer/SeededGenerator.h"

#include <Eigen/LU>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>

namespace {

using Complex = std::complex<double>;
using Matrix53 = Eigen::Matrix<double, 5, 3>;
using Vector5cd = Eigen::Matrix<Complex, 5, 1>;

// A point on an edge of the face comes out of the solves up to rounding on either side of it; the
// face's split places it on the edge.
constexpr double insideFace = 1e-12;

// Random rotations tried before the second stage gives up on roots without a finite z.
constexpr int maxRotationAttempts = 64;
// |e · d| above this picks the other auxiliary axis of the tangent frame.
constexpr double axisAlignment = 0.9;

// Entries of ξξᵀ − (ξᵀξ/3)·I (no conjugation).
template <class Scalar>
Eigen::Matrix<Scalar, 5, 1> degenerate_tensor5(const Eigen::Matrix<Scalar, 3, 1>& v)
{
    const Scalar s = (v(0) * v(0) + v(1) * v(1) + v(2) * v(2)) / 3.0;
    Eigen::Matrix<Scalar, 5, 1> t;
    t << v(0) * v(0) - s, v(0) * v(1), v(0) * v(2), v(1) * v(1) - s, v(1) * v(2);
    return t;
}

// A record at weights b: position, tensor and its middle eigenvector.
ModeCriticalPoint point_at(const Eigen::Matrix3d& positions, const Matrix53& C, const Eigen::Vector3d& b)
{
    ModeCriticalPoint p;
    p.barycentric = b;
    p.position = positions * b;
    p.tensor = C * b;
    p.medium_eigenvector = QuonMath::symmetricEigen(QuonMath::tensor5_to_matrix(p.tensor)).eigenvectors.col(1);
    return p;
}

// The ten coefficients of c(x, y, z) = tr((x t + y u + z v)³).
struct CubicForm {
    double ttt, uuu, vvv, ttu, ttv, uut, uuv, vvt, vvu, tuv;

    CubicForm(const Eigen::Matrix3d& t, const Eigen::Matrix3d& u, const Eigen::Matrix3d& v)
    {
        const auto tr3 = [](const Eigen::Matrix3d& a, const Eigen::Matrix3d& b, const Eigen::Matrix3d& c) {
            return (a * b * c).trace();
        };
        ttt = tr3(t, t, t);
        uuu = tr3(u, u, u);
        vvv = tr3(v, v, v);
        ttu = tr3(t, t, u);
        ttv = tr3(t, t, v);
        uut = tr3(u, u, t);
        uuv = tr3(u, u, v);
        vvt = tr3(v, v, t);
        vvu = tr3(v, v, u);
        tuv = tr3(t, u, v);
    }

    // At fixed (x, y): y Fz − z Fy over its z³ coefficient, z³ + a2 z² + a1 z + a0, and
    // x Fz − z Fx reduced by it to G2 z² + G1 z + G0.
    struct Reduction {
        double a2, a1, a0, G2, G1, G0;
    };
    Reduction reduce(double x, double y) const
    {
        const double lead = -3.0 * vvu;
        Reduction r;
        r.a2 = (3 * y * vvv - 6 * y * uuv - 6 * x * tuv) / lead;
        r.a1 = (6 * x * y * vvt + 6 * y * y * vvu - 3 * y * y * uuu - 3 * x * x * ttu - 6 * x * y * uut) / lead;
        r.a0 = (3 * x * x * y * ttv + 3 * y * y * y * uuv + 6 * x * y * y * tuv) / lead;
        const double g2 = 3 * x * vvv - 6 * x * ttv - 6 * y * tuv;
        const double g1 = 6 * x * x * vvt + 6 * x * y * vvu - 3 * x * x * ttt - 6 * x * y * ttu - 3 * y * y * uut;
        const double g0 = 3 * x * x * x * ttv + 3 * x * y * y * uuv + 6 * x * x * y * tuv;
        r.G2 = g2 + 3 * vvt * r.a2;
        r.G1 = g1 + 3 * vvt * r.a1;
        r.G0 = g0 + 3 * vvt * r.a0;
        return r;
    }
};

struct StageTwo {
    const Eigen::Matrix3d& positions;
    const Matrix53& C;
    bool inside_only;
    int tet;
    QuonMath::ColPivQR<5, 3> qr;
    Matrix53 basis; // q1, q2, q3: orthonormal coordinates of the span
    std::array<Eigen::Vector3cd, 4> W;

    // Runs one attempt with rotation R; false asks for another rotation.
    bool attempt(const Eigen::Matrix3d& R, std::vector<ModeCriticalPoint>& found) const;
};

bool StageTwo::attempt(const Eigen::Matrix3d& R, std::vector<ModeCriticalPoint>& found) const
{
    const Matrix53 rotated = basis * R;
    const auto tensor = [&](int i) {
        return QuonMath::tensor5_to_matrix(QuonMath::orthonormal_to_tensor5(rotated.col(i)));
    };
    const Eigen::Matrix3d t = tensor(0), u = tensor(1), v = tensor(2);
    const CubicForm c(t, u, v);
    std::array<Eigen::Vector3cd, 4> XYZ;
    for (int k = 0; k < 4; ++k)
        XYZ[k] = R.transpose().cast<Complex>() * W[k];

    // The resultant in z of the two conditions, over the factors of the degenerate directions
    // and of e: a cubic in x : y, sampled at four ratios.
    const auto residual = [&](double x, double y) {
        const CubicForm::Reduction r = c.reduce(x, y);
        Eigen::Matrix3d K;
        K << 0, 0, -r.a0, 1, 0, -r.a1, 0, 1, -r.a2;
        const double rho = (r.G2 * K * K + r.G1 * K + r.G0 * Eigen::Matrix3d::Identity()).determinant();
        const double e = 3 * x * x * c.ttv + 3 * y * y * c.uuv + 6 * x * y * c.tuv;
        Complex lambda = 1.0;
        for (const Eigen::Vector3cd& d : XYZ)
            lambda *= x * d(1) - y * d(0);
        return rho / (lambda.real() * e);
    };
    const double q0 = residual(1, 0), q1 = residual(1, 1), q2 = residual(0, 1), q3 = residual(-1, 1);
    const double b3 = q0, b0 = q2, b2 = (q1 + q3) / 2 - q2, b1 = (q1 - q3) / 2 - q0;
    if (!std::isfinite(b0) || !std::isfinite(b1) || !std::isfinite(b2) || !std::isfinite(b3)) {
        std::fprintf(stderr, "Bad coeffienct for critical point general solver\n");
        return true;
    }
    if (inside_only && 18 * b3 * b2 * b1 * b0 - 4 * b2 * b2 * b2 * b0 + b2 * b2 * b1 * b1 - 4 * b3 * b1 * b1 * b1 -
                               27 * b3 * b3 * b0 * b0 <=
                           0)
        return true;
    Eigen::Matrix3d companion;
    companion << 0, 0, -b0, 1, 0, -b1, 0, 1, -b2;
    const QuonMath::GeneralizedEigenResult<3> roots =
        QuonMath::generalizedEigen<3>(companion, Eigen::Matrix3d(Eigen::Vector3d(1, 1, b3).asDiagonal()), false);
    if (!roots.success) {
        std::fprintf(stderr, "Could not preform QZ decomposition.\n");
        return true;
    }
    if (inside_only && (roots.alphas.imag().array() != 0.0).any())
        return true;

    std::vector<ModeCriticalPoint> local;
    for (int j = 0; j < 3; ++j) {
        if (roots.alphas(j).imag() != 0.0)
            continue;
        const Eigen::Vector2d xy = Eigen::Vector2d(roots.alphas(j).real(), roots.betas(j)).normalized();
        const CubicForm::Reduction r = c.reduce(xy(0), xy(1));
        const double z = -(r.G2 * r.G2 * r.a0 - (r.G2 * r.a2 - r.G1) * r.G0) /
                         ((r.G2 * r.a1 - r.G0) * r.G2 - (r.G2 * r.a2 - r.G1) * r.G1);
        if (!std::isfinite(z))
            return false;
        Eigen::Vector3d d(xy(0), xy(1), z);
        const Eigen::Vector3d U = QuonMath::solve(qr, Eigen::Matrix<double, 5, 1>(basis * (R * d)));
        const double sum = U.sum();
        if (sum < 0.0)
            d = -d;
        const Eigen::Vector3d b = normalize_weights3(U(0), U(1), U(2));
        if (inside_only && (b.array() < -insideFace).any())
            continue;
        if (!b.allFinite())
            continue;
        ModeCriticalPoint p = point_at(positions, C, b);

        d.normalize();
        const Eigen::Vector3d e = std::abs(d(0)) > axisAlignment ? Eigen::Vector3d(0, 1, 0) : Eigen::Vector3d(1, 0, 0);
        const Eigen::Vector3d f1 = e.cross(d).normalized(), f2 = d.cross(f1).normalized();
        const auto T = [&](const Eigen::Vector3d& w) { return Eigen::Matrix3d(w(0) * t + w(1) * u + w(2) * v); };
        const Eigen::Matrix3d V = T(d), F1 = T(f1), F2 = T(f2);
        const double vvv = (V * V * V).trace();
        p.mode = std::sqrt(6.0) * vvv;
        // The Hessian of c on the sphere in the frame (f1, f2).
        const double h11 = 6 * (V * F1 * F1).trace() - 3 * vvv, h22 = 6 * (V * F2 * F2).trace() - 3 * vvv,
                     h12 = 6 * (V * F1 * F2).trace();
        const double det = h11 * h22 - h12 * h12, trace = h11 + h22;
        if (det < 0.0)
            p.kind = ModeCriticalPoint::Saddle;
        else if (trace > 0.0)
            p.kind = p.mode > 0.0 ? ModeCriticalPoint::LocalMin : ModeCriticalPoint::LocalMax;
        else
            p.kind = p.mode > 0.0 ? ModeCriticalPoint::LocalMax : ModeCriticalPoint::LocalMin;
        if (p.kind == ModeCriticalPoint::LocalMin)
            std::fprintf(stderr, "tet %d local minimum found!!!\n", tet);
        if (!inside_only || p.kind == ModeCriticalPoint::LocalMax)
            local.push_back(p);
    }
    found.insert(found.end(), local.begin(), local.end());
    return true;
}

} // namespace

void find_critical_points(const Eigen::Matrix3d& positions, const Eigen::Matrix<double, 5, 3>& tensors,
                          std::vector<ModeCriticalPoint>& points, bool inside_only, int tet)
{
    const Matrix53& C = tensors;
    const QuonMath::ColPivQR<5, 3> qr = QuonMath::colPivQR(C);
    const Eigen::Matrix<double, 5, 5> Q = QuonMath::householderQ(qr);
    // A traceless tensor is in the span exactly when both complement forms vanish on it; a
    // degenerate one s·(vvᵀ − |v|²I/3) is when vᵀM3v = vᵀM4v = 0.
    ComplexPoints4 xi;
    if (!qz_pencil_eigen(dual_tensor_matrix(Q.col(3)), dual_tensor_matrix(Q.col(4)), xi))
        return;

    int real = 0;
    for (const Eigen::Vector3cd& k : xi) {
        if (k.imag() != Eigen::Vector3d::Zero())
            continue;
        ++real;
        const Eigen::Vector3d v = k.real().norm() > 0.0 ? Eigen::Vector3d(k.real().normalized()) : k.real();
        const Eigen::Vector3d w = QuonMath::solve(qr, degenerate_tensor5(v));
        const double u = w.sum();
        const Eigen::Vector3d b = w / u;
        if (inside_only && (b.array() < -insideFace).any())
            continue;
        ModeCriticalPoint p = point_at(positions, C, b);
        p.mode = u >= 0.0 ? 1.0 : -1.0;
        p.kind = ModeCriticalPoint::Degenerate;
        points.push_back(p);
    }
    if (inside_only && real == 4)
        return;

    Matrix53 B;
    for (int i = 0; i < 3; ++i)
        B.col(i) = QuonMath::tensor5_to_orthonormal(C.col(i));
    StageTwo stage{positions, C, inside_only, tet, QuonMath::colPivQR(B), Matrix53(), {}};
    const Eigen::Matrix<double, 5, 5> QB = QuonMath::householderQ(stage.qr);
    stage.basis = QB.leftCols<3>();
    for (int k = 0; k < 4; ++k) {
        const Vector5cd D = QuonMath::tensor5_to_orthonormal(degenerate_tensor5<Complex>(xi[k]));
        stage.W[k] = (QB.transpose().cast<Complex>() * D).head<3>();
    }
    SeededGenerator generator;
    for (int attempt = 0; attempt < maxRotationAttempts; ++attempt)
        if (stage.attempt(random_unit_quaternion(generator).toRotationMatrix(), points))
            return;
    std::fprintf(stderr, "tet %d: no critical point rotation with finite roots after %d attempts\n", tet,
                 maxRotationAttempts);
}
