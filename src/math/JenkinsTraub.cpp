#include "math/JenkinsTraub.h"

#include "math/Constants.h"
#include "math/RootPolishing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <iostream>
#include <vector>

namespace QuonMath {

namespace {

constexpr double eta = DBL_EPSILON;
constexpr int maxShifts = 20;
constexpr int fixedShiftStepsPerShift = 20;
constexpr int noShiftSteps = 5;
constexpr int maxQuadraticSteps = 20;
constexpr int maxRealSteps = 10;
constexpr double shiftRotationDegrees = 94.0;

// Divides the polynomial p (count coefficients) by z² + u·z + v: the quotient into q, the two
// remainder terms into a and b (TOMS 493's QUADSD).
void quadSyntheticDivision(int count, double u, double v, const double* p, double* q, double& a, double& b)
{
    b = p[0];
    q[0] = b;
    a = p[1] - u * b;
    q[1] = a;
    for (int i = 2; i < count; ++i) {
        const double c = p[i] - u * a - v * b;
        q[i] = c;
        b = a;
        a = c;
    }
}

enum class ScalarType { DividedByC = 1, DividedByD = 2, AlmostFactor = 3 };

// The working state of one rpoly call: the deflated polynomial, the K polynomial and the
// scalars the stages share.
class JenkinsTraubSolver {
public:
    std::vector<double> p, qp, K, qk, svk;
    int N = 0;
    int NN = 0;
    double u = 0, v = 0, a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
    double a1 = 0, a3 = 0, a7 = 0;
    double szr = 0, szi = 0, lzr = 0, lzi = 0;

    explicit JenkinsTraubSolver(int degree)
        : p(degree + 1), qp(degree + 1), K(degree + 1), qk(degree + 1), svk(degree + 1)
    {
    }

    int rpolyFixedShift(int steps);

private:
    ScalarType calcScalars();
    void rpolyNextK(ScalarType type);
    void newEstimate(ScalarType type, double& uu, double& vv) const;
    int rpolyQuadIteration(double uu, double vv);
    int rpolyRealIteration(double& sss, bool& nearDoubleZero);
};

// Synthetic division of K by the quadratic and the scalars of the next K and the new estimate.
ScalarType JenkinsTraubSolver::calcScalars()
{
    quadSyntheticDivision(N, u, v, K.data(), qk.data(), c, d);
    if (std::fabs(c) <= std::fabs(K[N - 1]) * 100.0 * eta && std::fabs(d) <= std::fabs(K[N - 2]) * 100.0 * eta)
        return ScalarType::AlmostFactor;
    h = v * b;
    if (std::fabs(d) >= std::fabs(c)) {
        e = a / d;
        f = c / d;
        g = u * b;
        a3 = (a + g) * e + h * (b / d);
        a1 = b * f - a;
        a7 = (f + u) * a + h;
        return ScalarType::DividedByD;
    }
    e = a / c;
    f = d / c;
    g = u * e;
    a3 = a * e + (h / c + g) * b;
    a1 = b - a * (d / c);
    a7 = a + g * d + h * f;
    return ScalarType::DividedByC;
}

void JenkinsTraubSolver::rpolyNextK(ScalarType type)
{
    if (type == ScalarType::AlmostFactor) {
        K[0] = 0.0;
        K[1] = 0.0;
        for (int i = 2; i < N; ++i)
            K[i] = qk[i - 2];
        return;
    }
    const double reference = type == ScalarType::DividedByC ? b : a;
    if (std::fabs(a1) > std::fabs(reference) * eta * 10.0) {
        a7 /= a1;
        a3 /= a1;
        K[0] = qp[0];
        K[1] = qp[1] - a7 * qp[0];
        for (int i = 2; i < N; ++i)
            K[i] = a3 * qk[i - 2] - a7 * qp[i - 1] + qp[i];
        return;
    }
    // a1 nearly zero.
    K[0] = 0.0;
    K[1] = -a7 * qp[0];
    for (int i = 2; i < N; ++i)
        K[i] = a3 * qk[i - 2] - a7 * qp[i - 1];
}

void JenkinsTraubSolver::newEstimate(ScalarType type, double& uu, double& vv) const
{
    uu = 0.0;
    vv = 0.0;
    if (type == ScalarType::AlmostFactor)
        return;
    double a4, a5;
    if (type == ScalarType::DividedByD) {
        a4 = (a + g) * f + h;
        a5 = (f + u) * c + v * d;
    } else {
        a4 = a + u * b + h * f;
        a5 = c + (u + v * f) * d;
    }
    const double b1 = -K[N - 1] / p[N];
    const double b2 = -(K[N - 2] + b1 * p[N - 1]) / p[N];
    const double c1 = v * b2 * a1;
    const double c2 = b1 * a7;
    const double c3 = b1 * b1 * a3;
    const double c4 = c1 - c2 - c3;
    const double temp = a5 + b1 * a4 - c4;
    if (temp == 0.0)
        return;
    uu = u - (u * (c3 + c2) + v * (b1 * a1 + b2 * a7)) / temp;
    vv = v * (1.0 + c4 / temp);
}

// Variable-shift iteration for a quadratic factor from z² + uu·z + vv; returns 2 on success.
int JenkinsTraubSolver::rpolyQuadIteration(double uu, double vv)
{
    u = uu;
    v = vv;
    bool tried = false;
    double relstp = 0.0;
    double omp = 0.0;
    int j = 0;
    for (;;) {
        rpolyQuadratic(1.0, u, v, szr, szi, lzr, lzi);
        // Real zeros that are not close to a multiple zero or of opposite sign: give up.
        if (std::fabs(std::fabs(szr) - std::fabs(lzr)) > 0.01 * std::fabs(lzr))
            return 0;
        quadSyntheticDivision(NN, u, v, p.data(), qp.data(), a, b);
        const double mp = std::fabs(a - szr * b) + std::fabs(szi * b);
        // Rigorous bound on the rounding error in evaluating p.
        const double zm = std::sqrt(std::fabs(v));
        double ee = 2.0 * std::fabs(qp[0]);
        const double t = -szr * b;
        for (int i = 1; i < N; ++i)
            ee = ee * zm + std::fabs(qp[i]);
        ee = ee * zm + std::fabs(a + t);
        ee = (9.0 * ee + 2.0 * std::fabs(t) - 7.0 * (std::fabs(a + t) + zm * std::fabs(b))) * eta;
        if (mp <= 20.0 * ee)
            return 2;
        ++j;
        if (j > maxQuadraticSteps)
            return 0;
        if (j >= 2 && relstp <= 0.01 && mp >= omp && !tried) {
            // A cluster of zeros seems to stall convergence: a few fixed-shift steps close to it.
            relstp = relstp < eta ? std::sqrt(eta) : std::sqrt(relstp);
            u -= u * relstp;
            v += v * relstp;
            quadSyntheticDivision(NN, u, v, p.data(), qp.data(), a, b);
            for (int i = 0; i < noShiftSteps; ++i)
                rpolyNextK(calcScalars());
            tried = true;
            j = 0;
        }
        omp = mp;
        rpolyNextK(calcScalars());
        double ui, vi;
        newEstimate(calcScalars(), ui, vi);
        if (vi == 0.0)
            return 0;
        relstp = std::fabs((vi - v) / vi);
        u = ui;
        v = vi;
    }
}

// Variable-shift iteration for a real zero from sss; returns 1 on success. Sets nearDoubleZero
// (and sss) when a cluster near the real axis calls for the quadratic iteration.
int JenkinsTraubSolver::rpolyRealIteration(double& sss, bool& nearDoubleZero)
{
    nearDoubleZero = false;
    double s = sss;
    double t = 0.0;
    double omp = 0.0;
    int j = 0;
    for (;;) {
        double pv = p[0];
        qp[0] = pv;
        for (int i = 1; i < NN; ++i) {
            pv = pv * s + p[i];
            qp[i] = pv;
        }
        const double mp = std::fabs(pv);
        const double ms = std::fabs(s);
        double ee = 0.5 * std::fabs(qp[0]);
        for (int i = 1; i < NN; ++i)
            ee = ee * ms + std::fabs(qp[i]);
        if (mp <= 20.0 * eta * (2.0 * ee - mp)) {
            szr = s;
            szi = 0.0;
            return 1;
        }
        ++j;
        if (j > maxRealSteps)
            return 0;
        if (j >= 2 && std::fabs(t) <= 0.001 * std::fabs(s - t) && mp > omp) {
            nearDoubleZero = true;
            sss = s;
            return 0;
        }
        omp = mp;
        double kv = K[0];
        qk[0] = kv;
        for (int i = 1; i < N; ++i) {
            kv = kv * s + K[i];
            qk[i] = kv;
        }
        if (std::fabs(kv) > std::fabs(K[N - 1]) * 10.0 * eta) {
            const double scale = -pv / kv;
            K[0] = qp[0];
            for (int i = 1; i < N; ++i)
                K[i] = scale * qk[i - 1] + qp[i];
        } else {
            K[0] = 0.0;
            for (int i = 1; i < N; ++i)
                K[i] = qk[i - 1];
        }
        kv = K[0];
        for (int i = 1; i < N; ++i)
            kv = kv * s + K[i];
        t = std::fabs(kv) > std::fabs(K[N - 1]) * 10.0 * eta ? -pv / kv : 0.0;
        s += t;
    }
}

// Second stage: up to `steps` fixed-shift K polynomials at the current u, v, handing over to
// a variable-shift iteration once the s or v sequence converges. Returns the zeros found (0, 1, 2).
int JenkinsTraubSolver::rpolyFixedShift(int steps)
{
    double betav = 0.25;
    double betas = 0.25;
    double oss = -0.5 * u;
    double ovv = v;
    double otv = 0.0;
    double ots = 0.0;
    quadSyntheticDivision(NN, u, v, p.data(), qp.data(), a, b);
    ScalarType type = calcScalars();
    for (int j = 1; j <= steps; ++j) {
        rpolyNextK(type);
        type = calcScalars();
        double ui, vi;
        newEstimate(type, ui, vi);
        const double vv = vi;
        const double ss = K[N - 1] != 0.0 ? -p[N] / K[N - 1] : 0.0;
        double tv = 1.0;
        double ts = 1.0;
        if (j != 1 && type != ScalarType::AlmostFactor) {
            if (vv != 0.0)
                tv = std::fabs((vv - ovv) / vv);
            if (ss != 0.0)
                ts = std::fabs((ss - oss) / ss);
            // While the measures decrease, multiply the two latest.
            const double tvv = tv < otv ? tv * otv : 1.0;
            const double tss = ts < ots ? ts * ots : 1.0;
            const bool vpass = tvv < betav;
            const bool spass = tss < betas;
            if (spass || vpass) {
                const double svu = u;
                const double svv = v;
                svk.assign(K.begin(), K.begin() + N);
                double s = ss;
                bool vtry = false;
                bool stry = false;
                enum class Next { Quadratic, Real, Restore, Done };
                // Start with the iteration of the faster converging sequence.
                Next next = spass && (!vpass || tss < tvv) ? Next::Real : Next::Quadratic;
                while (next != Next::Done) {
                    if (next == Next::Quadratic) {
                        const int found = rpolyQuadIteration(ui, vi);
                        if (found > 0)
                            return found;
                        vtry = true;
                        betav *= 0.25;
                        if (stry || !spass) {
                            next = Next::Restore;
                        } else {
                            std::copy(svk.begin(), svk.end(), K.begin());
                            next = Next::Real;
                        }
                    } else if (next == Next::Real) {
                        bool nearDoubleZero = false;
                        const int found = rpolyRealIteration(s, nearDoubleZero);
                        if (found > 0)
                            return found;
                        stry = true;
                        betas *= 0.25;
                        if (nearDoubleZero) {
                            // An almost double real zero: try the quadratic iteration there.
                            ui = -(s + s);
                            vi = s * s;
                            next = Next::Quadratic;
                        } else {
                            next = Next::Restore;
                        }
                    } else {
                        u = svu;
                        v = svv;
                        std::copy(svk.begin(), svk.end(), K.begin());
                        next = vpass && !vtry ? Next::Quadratic : Next::Done;
                    }
                }
                quadSyntheticDivision(NN, u, v, p.data(), qp.data(), a, b);
                type = calcScalars();
            }
        }
        ovv = vv;
        oss = ss;
        otv = tv;
        ots = ts;
    }
    return 0;
}

// The three stages with deflation: stores the zeros from place 0 on and lowers degree to their
// count when the shifts fail.
void findZeros(const double* op, int& degree, double* zeror, double* zeroi)
{
    const double cosr = std::cos(shiftRotationDegrees * degreesToRadians);
    const double sinr = std::sin(shiftRotationDegrees * degreesToRadians);
    const double smallestScaled = FLT_MIN / DBL_EPSILON;
    double xx = std::sqrt(0.5);
    double yy = -xx;

    int N = degree;
    // Zeros at the origin.
    for (int j = 0; op[N] == 0.0; ++j) {
        zeror[j] = 0.0;
        zeroi[j] = 0.0;
        --N;
    }
    JenkinsTraubSolver solver(N);
    std::vector<double>& p = solver.p;
    std::vector<double>& K = solver.K;
    for (int i = 0; i <= N; ++i)
        p[i] = op[i];
    std::vector<double> pt(N + 1), savedK(N + 1);

    while (N >= 1) {
        if (N == 1) {
            zeror[degree - 1] = -p[1] / p[0];
            zeroi[degree - 1] = 0.0;
            return;
        }
        if (N == 2) {
            rpolyQuadratic(p[0], p[1], p[2], zeror[degree - 2], zeroi[degree - 2], zeror[degree - 1],
                           zeroi[degree - 1]);
            return;
        }
        const int NN = N + 1;
        const int NM1 = N - 1;

        // Scale by a power of two when coefficients are very large or small, so neither
        // overflow nor undetected underflow disturbs the convergence tests.
        double largest = 0.0;
        double smallest = FLT_MAX;
        for (int i = 0; i < NN; ++i) {
            const double x = std::fabs(p[i]);
            if (x > largest)
                largest = x;
            if (x != 0.0 && x < smallest)
                smallest = x;
        }
        double sc = smallestScaled / smallest;
        if ((sc <= 1.0 && largest >= 10.0) || (sc > 1.0 && FLT_MAX / sc >= largest)) {
            if (sc == 0.0)
                sc = FLT_MIN;
            const int l = static_cast<int>(std::log(sc) / std::log(2.0) + 0.5);
            const double factor = std::pow(2.0, l);
            if (factor != 1.0)
                for (int i = 0; i < NN; ++i)
                    p[i] *= factor;
        }

        // Lower bound on the moduli of the zeros from the Cauchy polynomial.
        for (int i = 0; i < NN; ++i)
            pt[i] = std::fabs(p[i]);
        pt[N] = -pt[N];
        double x = std::exp((std::log(-pt[N]) - std::log(pt[0])) / N);
        if (pt[NM1] != 0.0) {
            const double newtonFromOrigin = -pt[N] / pt[NM1];
            if (newtonFromOrigin < x)
                x = newtonFromOrigin;
        }
        for (double xm = x;;) {
            x = xm;
            xm = 0.1 * x;
            double ff = pt[0];
            for (int i = 1; i < NN; ++i)
                ff = ff * xm + pt[i];
            if (ff <= 0.0)
                break;
        }
        for (double dx = x; std::fabs(dx / x) > 0.005;) {
            double ff = pt[0];
            double df = ff;
            for (int i = 1; i < N; ++i) {
                ff = ff * x + pt[i];
                df = df * x + ff;
            }
            ff = ff * x + pt[N];
            dx = ff / df;
            x -= dx;
        }
        const double bnd = x;

        // First K: the scaled derivative, then steps without shift.
        for (int i = 1; i < N; ++i)
            K[i] = static_cast<double>(N - i) * p[i] / N;
        K[0] = p[0];
        const double aa = p[N];
        const double bb = p[NM1];
        bool zerok = K[NM1] == 0.0;
        for (int step = 0; step < noShiftSteps; ++step) {
            const double cc = K[NM1];
            if (zerok) {
                for (int j = NM1; j >= 1; --j)
                    K[j] = K[j - 1];
                K[0] = 0.0;
                zerok = K[NM1] == 0.0;
            } else {
                const double t = -aa / cc;
                for (int j = NM1; j >= 1; --j)
                    K[j] = t * K[j - 1] + p[j];
                K[0] = p[0];
                zerok = std::fabs(K[NM1]) <= std::fabs(bb) * eta * 10.0;
            }
        }
        std::copy(K.begin(), K.begin() + N, savedK.begin());

        solver.N = N;
        solver.NN = NN;
        int found = 0;
        for (int shift = 1; shift <= maxShifts && found == 0; ++shift) {
            // A double shift at modulus bnd, its direction turned by 94 degrees each time.
            const double xxx = cosr * xx - sinr * yy;
            yy = sinr * xx + cosr * yy;
            xx = xxx;
            solver.u = -2.0 * bnd * xx;
            solver.v = bnd;
            found = solver.rpolyFixedShift(fixedShiftStepsPerShift * shift);
            if (found == 0)
                std::copy(savedK.begin(), savedK.begin() + N, K.begin());
        }
        if (found == 0) {
            std::cout << "\nFailure. No convergence after 20 shifts. Program terminated.\n";
            degree -= N;
            return;
        }
        const int place = degree - N;
        zeror[place] = solver.szr;
        zeroi[place] = solver.szi;
        if (found == 2) {
            zeror[place + 1] = solver.lzr;
            zeroi[place + 1] = solver.lzi;
        }
        N -= found;
        for (int i = 0; i <= N; ++i)
            p[i] = solver.qp[i];
    }
}

// Polishes the `found` zeros on the original polynomial op of the given degree: deflation leaves
// every zero after the first with the rounding of the quotients before it. A conjugate pair,
// which the stages store side by side, stays an exact pair.
void polishZeros(const double* op, int degree, int found, double* zeror, double* zeroi)
{
    for (int k = 0; k < found; ++k) {
        if (zeroi[k] == 0.0) {
            zeror[k] = polishRoot(op, degree, zeror[k]);
            continue;
        }
        const bool pairFollows = k + 1 < found && zeror[k + 1] == zeror[k] && zeroi[k + 1] == -zeroi[k];
        const std::complex<double> z = polishRoot(op, degree, std::complex<double>(zeror[k], zeroi[k]));
        zeror[k] = z.real();
        zeroi[k] = z.imag();
        if (pairFollows) {
            ++k;
            zeror[k] = z.real();
            zeroi[k] = -z.imag();
        }
    }
}

} // namespace

void rpolyQuadratic(double a, double b1, double c, double& sr, double& si, double& lr, double& li)
{
    sr = si = lr = li = 0.0;
    if (a == 0.0) {
        if (b1 != 0.0)
            sr = -c / b1;
        return;
    }
    if (c == 0.0) {
        lr = -b1 / a;
        return;
    }
    // Discriminant without overflow.
    const double b = b1 / 2.0;
    double e, d;
    if (std::fabs(b) < std::fabs(c)) {
        e = b * (b / std::fabs(c)) - (c >= 0.0 ? a : -a);
        d = std::sqrt(std::fabs(e)) * std::sqrt(std::fabs(c));
    } else {
        e = 1.0 - (a / b) * (c / b);
        d = std::sqrt(std::fabs(e)) * std::fabs(b);
    }
    if (e >= 0.0) {
        // Real zeros; the sign avoids cancellation.
        if (b >= 0.0)
            d = -d;
        lr = (-b + d) / a;
        if (lr != 0.0)
            sr = (c / lr) / a;
        return;
    }
    sr = lr = -b / a;
    si = std::fabs(d / a);
    li = -si;
}

void rpoly(const double* op, int& degree, double* zeror, double* zeroi)
{
    if (degree > rpolyMaxDegree) {
        std::cout << "\nThe entered Degree is greater than MAXDEGREE. Exiting rpoly. No further action taken.\n";
        degree = -1;
        return;
    }
    if (op[0] == 0.0) {
        std::cout << "\nThe leading coefficient is zero. No further action taken. Program terminated.\n";
        degree = 0;
        return;
    }
    const int given = degree;
    findZeros(op, degree, zeror, zeroi);
    polishZeros(op, given, degree, zeror, zeroi);
}

} // namespace QuonMath
