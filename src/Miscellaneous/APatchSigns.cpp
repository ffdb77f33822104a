/*
 * Converts univariate Bernstein coefficients to power form and finds the real roots in (0, 1] with
 * the rpoly root finder.
 */
#include "Miscellaneous/APatchSigns.h"

#include "math/JenkinsTraub.h"

#include <algorithm>
#include <cmath>

std::vector<double> bernsteinToPower(const std::vector<double>& bernstein)
{
    const int d = static_cast<int>(bernstein.size()) - 1;
    std::vector<double> binomial(static_cast<size_t>(d + 1), 1.0);
    for (int k = 1; k <= d; ++k)
        binomial[k] = binomial[k - 1] * (d - k + 1) / k;
    // t^m gathers c_j·C(d, j)·C(d − j, m − j)·(−1)^(m − j) for j ≤ m.
    std::vector<double> power(static_cast<size_t>(d + 1), 0.0);
    for (int j = 0; j <= d; ++j) {
        double inner = 1.0;
        for (int k = 0; j + k <= d; ++k) {
            power[d - (j + k)] += bernstein[j] * binomial[j] * inner * ((k % 2) ? -1.0 : 1.0);
            // inner steps through C(d − j, k), and the index d − (j + k) stores t^(j + k) so that
            // the highest power comes first.
            inner = inner * (d - j - k) / (k + 1);
        }
    }
    return power;
}

std::vector<double> bernsteinRootsInUnit(const std::vector<double>& bernstein)
{
    std::vector<double> power = bernsteinToPower(bernstein);
    double largest = 0.0;
    for (double p : power)
        largest = std::max(largest, std::fabs(p));
    size_t lead = 0;
    while (lead < power.size() && std::fabs(power[lead]) <= 1e-12 * largest)
        ++lead;
    std::vector<double> roots;
    int degree = static_cast<int>(power.size() - lead) - 1;
    // A polynomial that reduces to a constant, or that rpoly cannot take, yields no roots.
    if (degree < 1 || degree > QuonMath::rpolyMaxDegree)
        return roots;
    std::vector<double> re(static_cast<size_t>(degree)), im(static_cast<size_t>(degree));
    QuonMath::rpoly(power.data() + lead, degree, re.data(), im.data());
    for (int i = 0; i < degree; ++i)
        if (im[i] == 0.0 && re[i] > 0.0 && re[i] <= 1.0)
            roots.push_back(re[i]);
    return roots;
}
