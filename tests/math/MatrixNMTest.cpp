/*
 * Tests MatrixNM, a rows-by-columns matrix held as nested vectors: determinants on each size path,
 * the minor, products and their shape checks, copies, identity, transpose and multiply into a
 * vector. MathHookCapture lets a test require either no printed error or exactly the expected
 * ones. Mismatched products print nothing and leave the matrix they act on unchanged, while
 * multiply throws a C string.
 */
#include "MathHookCapture.h"

#include "math/MatrixNM.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace QuonMath;

namespace {

MatrixNM matrixOf(const std::vector<std::vector<double>>& rows)
{
    // rows and cols are set to match the nested data that then replaces the zero fill; an empty
    // list gives 0x0.
    MatrixNM m(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()), 0.0);
    m.data = rows;
    return m;
}

struct DeterminantCase {
    const char* name;
    std::vector<std::vector<double>> rows;
    double expected;
};

} // namespace

TEST(MatrixNM, DeterminantsOfEverySizePath)
{
    // The block-diagonal 4x4 is −2 times 5 = −10; the 3x3 expands along its first row to 2·4 +
    // 1·(1−3) = 6.
    const DeterminantCase cases[] = {
        {"1x1", {{2}}, 2.0},
        {"2x2", {{1, 2}, {3, 4}}, -2.0},
        {"3x3 closed form", {{2, 0, 1}, {1, 3, 2}, {1, 1, 2}}, 6.0},
        {"4x4 identity", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1.0},
        {"4x4 by expansion", {{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 2, 1}, {0, 0, 1, 3}}, -10.0},
        {"5x5 diagonal", {{2, 0, 0, 0, 0}, {0, 3, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 4, 0}, {0, 0, 0, 0, 5}},
         120.0},
        {"0x0", {}, 0.0},
    };
    MathHookCapture capture;
    for (const DeterminantCase& c : cases)
        EXPECT_NEAR(matrixOf(c.rows).determinant(), c.expected, 1e-12) << c.name;
    EXPECT_TRUE(MathHookCapture::errors().empty());
}

TEST(MatrixNM, DeterminantOfANonSquareMatrixIsMinusOneWithAnError)
{
    MathHookCapture capture;
    // A square matrix can also have determinant −1, so the printed error, not the value, marks the
    // failure.
    EXPECT_EQ(MatrixNM(2, 3, 1.0).determinant(), -1.0);
    EXPECT_EQ(MathHookCapture::errors(),
              (std::vector<std::string>{"Error: Determinant only defined for square matrices.\n"}));
}

TEST(MatrixNM, MinorDropsTheRowAndTheFirstColumn)
{
    MathHookCapture capture;
    const MatrixNM m = matrixOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // Dropping row 1 and column 0 of the 3x3 leaves {{2,3},{8,9}}.
    EXPECT_EQ(m.minorMatrix(1).data, (std::vector<std::vector<double>>{{2, 3}, {8, 9}}));
    EXPECT_TRUE(MathHookCapture::errors().empty());

    // Rows past the end and negative rows each give a 1x1 zero matrix and one error.
    for (const int invalidRow : {5, -1}) {
        const MatrixNM bad = m.minorMatrix(invalidRow);
        EXPECT_EQ(bad.rows, 1);
        EXPECT_EQ(bad.data, (std::vector<std::vector<double>>{{0}}));
    }
    // With no columns there is no first column to drop, so row 0 fails too, making three errors in
    // all.
    const MatrixNM noColumns(2, 0, 0.0);
    EXPECT_EQ(noColumns.minorMatrix(0).data, (std::vector<std::vector<double>>{{0}}));
    EXPECT_EQ(MathHookCapture::errors(), std::vector<std::string>(3, "Error: invalid indices\n"));
}

TEST(MatrixNM, ProductsWithMatchingShapes)
{
    const MatrixNM a = matrixOf({{1, 2, 3}, {4, 5, 6}});
    const MatrixNM b = matrixOf({{1, 0}, {0, 1}, {1, 1}});
    // First row: 1·1 + 3·1 = 4 and 2·1 + 3·1 = 5; a 2x3 times a 3x2 is 2x2.
    EXPECT_EQ((a * b).data, (std::vector<std::vector<double>>{{4, 5}, {10, 11}}));
    MatrixNM c = b;
    c.preMultiply(a);
    EXPECT_EQ(c.data, (a * b).data);
    MatrixNM d = a;
    // *= takes the product's shape, so rows and cols change along with the data.
    d *= b;
    EXPECT_EQ(d.rows, 2);
    EXPECT_EQ(d.cols, 2);
    EXPECT_EQ(d.data, (a * b).data);
    EXPECT_EQ((2.0 * a).data, (a * 2.0).data);
    EXPECT_EQ((a * 2.0).data, (std::vector<std::vector<double>>{{2, 4, 6}, {8, 10, 12}}));
}

TEST(MatrixNM, ShapeMismatchesLeaveTheMatrixUnchangedSilently)
{
    MathHookCapture capture;
    const MatrixNM a = matrixOf({{1, 2, 3}, {4, 5, 6}});
    const MatrixNM square = matrixOf({{1, 2}, {3, 4}});
    MatrixNM m = a;
    // Inner sizes 3 and 2 differ, so m keeps a's values; the 1x3 pre-factor below mismatches the
    // same way.
    m *= square;
    EXPECT_EQ(m.data, a.data);
    m.preMultiply(matrixOf({{1, 2, 3}}));
    EXPECT_EQ(m.data, a.data);
    EXPECT_EQ((a * square).data, a.data);
    EXPECT_TRUE(MathHookCapture::errors().empty());
    EXPECT_TRUE(MathHookCapture::messages().empty());
}

TEST(MatrixNM, SelfAssignmentAndDeepCopies)
{
    MatrixNM m = matrixOf({{1, 2}, {3, 4}});
    const MatrixNM copy = m;
    m = *&m;
    EXPECT_EQ(m.data, copy.data);
    // A write to m after copying must not show in copy, so each holds its own rows.
    m.data[0][0] = 9;
    EXPECT_EQ(copy.data[0][0], 1);
}

TEST(MatrixNM, IdentityAndTransposeOfARectangle)
{
    MatrixNM m(2, 3, 7.0);
    m.setIdentity();
    EXPECT_EQ(m.data, (std::vector<std::vector<double>>{{1, 0, 0}, {0, 1, 0}}));
    const MatrixNM t = matrixOf({{1, 2, 3}, {4, 5, 6}}).transpose();
    EXPECT_EQ(t.rows, 3);
    EXPECT_EQ(t.data, (std::vector<std::vector<double>>{{1, 4}, {2, 5}, {3, 6}}));
}

TEST(MatrixNM, MultiplyWritesTheProductOrThrowsOnMismatch)
{
    const MatrixNM m = matrixOf({{1, 2, 3}, {4, 5, 6}});
    VectorN x(3), y(2);
    x.values = {1, 0, -1};
    // {1,0,−1} takes column 0 minus column 2: 1−3 and 4−6.
    m.multiply(x, y);
    EXPECT_EQ(y.values, (std::vector<double>{-2, -2}));

    // A 2-long x against 3 columns must throw whether or not y fits the 2 rows, and y's 8s must
    // stay as they were.
    for (const int ySize : {2, 5}) {
        VectorN shortX(2, 1.0), target(ySize, 8.0);
        try {
            m.multiply(shortX, target);
            ADD_FAILURE() << "no exception for y of size " << ySize;
        } catch (const char* text) {
            EXPECT_STREQ(text, "Operator error multiply in MatrixNM");
        }
        EXPECT_EQ(target.values, std::vector<double>(ySize, 8.0));
    }
}
