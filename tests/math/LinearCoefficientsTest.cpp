#include "math/LinearCoefficients.h"

#include <gtest/gtest.h>

using QuonMath::LinearCoefficients;
using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Entry n holds n, so every read names the flat position it came from.
LinearCoefficients numbered()
{
    LinearCoefficients c;
    for (int n = 0; n < 20; ++n)
        c[n] = n;
    return c;
}

void expectEqual(const Matrix33& a, const Matrix33& b)
{
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(a.at(r, s), b.at(r, s)) << r << s;
}

} // namespace

// The layout: entry 4·i + k is component i (M00, M01, M02, M11, M12) for k = x, y, z, constant.
// The file rows and basis arrays run T0, TX, TY, TZ. Each row of the table names one tensor in both
// orders with its five free entries as flat positions; a transposed index or a shifted row
// mapping reads other positions.
TEST(LinearCoefficients, TensorsColumnsAndFileRowsReadTheirOwnEntries)
{
    struct Case {
        const char* name;
        int fileRow;
        int column;
        Matrix33 (LinearCoefficients::*named)() const;
        double m00, m01, m02, m11, m12;
    };
    const Case cases[] = {
        {"T0", 0, LinearCoefficients::Constant, &LinearCoefficients::T0, 3, 7, 11, 15, 19},
        {"TX", 1, LinearCoefficients::X, &LinearCoefficients::TX, 0, 4, 8, 12, 16},
        {"TY", 2, LinearCoefficients::Y, &LinearCoefficients::TY, 1, 5, 9, 13, 17},
        {"TZ", 3, LinearCoefficients::Z, &LinearCoefficients::TZ, 2, 6, 10, 14, 18},
    };
    const LinearCoefficients c = numbered();
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(LinearCoefficients::basisColumn(t.fileRow), t.column);
        const Matrix33 expected(t.m00, t.m01, t.m02, t.m01, t.m11, t.m12, t.m02, t.m12, -(t.m00 + t.m11));
        expectEqual((c.*t.named)(), expected);
        expectEqual(c.tensor(t.column), expected);
        const std::array<double, 5> five = {t.m00, t.m01, t.m02, t.m11, t.m12};
        EXPECT_EQ(c.column(t.column), five);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(c(i, t.column), five[i]);
            EXPECT_EQ(c.matrix()(i, t.column), five[i]);
            EXPECT_EQ(LinearCoefficients::index(i, t.column), int(five[i]));
        }
    }
    EXPECT_EQ(c.gradient(1), Vector3(4, 5, 6));
}

// Writing a tensor, a column or the matrix touches only its own entries, and reading gives it back.
TEST(LinearCoefficients, WritesLandWhereReadsFindThem)
{
    const Matrix33 B(1, 2, 3, 2, 4, 5, 3, 5, -5);
    for (int k = 0; k < 4; ++k) {
        LinearCoefficients c = numbered();
        c.setTensor(k, B);
        expectEqual(c.tensor(k), B);
        for (int i = 0; i < 5; ++i)
            for (int other = 0; other < 4; ++other)
                if (other != k) {
                    EXPECT_EQ(c(i, other), LinearCoefficients::index(i, other)) << i << ' ' << other;
                }
    }
    const LinearCoefficients c = numbered();
    LinearCoefficients copy = {};
    copy.setMatrix(c.matrix());
    EXPECT_EQ(copy, c);
}

// T(p) = T0 + x·TX + y·TY + z·TZ, the constant term scaled on request.
TEST(LinearCoefficients, ValueAtAPoint)
{
    const LinearCoefficients c = numbered();
    const Vector3 p(0.5, -2.0, 3.0);
    const Matrix33 expected = c.T0() * 2.0 + c.TX() * p.x + c.TY() * p.y + c.TZ() * p.z;
    const Matrix33 value = c.at(p, 2.0);
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            EXPECT_NEAR(value.at(r, s), expected.at(r, s), 1e-12) << r << s;
}
