// Checked preconditions: a violated one names its condition and place on the math error hook and
// throws, the cheap ones in every build, the expensive ones where assertions are on.
#include "MathHookCapture.h"

#include "math/GPVector.h"
#include "math/Preconditions.h"
#include "math/TensorForms.h"
#include "math/VectorN.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

struct Indexed {
    int index = 0;
};

// The text of the logic_error the call throws; empty when it throws nothing.
template <class Call>
std::string failureOf(Call call)
{
    try {
        call();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return {};
}

// The place is named from the include root whatever folders hold the checkout: for a check in a
// library's source, and for one in a header compiled into this test's own unit.
TEST(Preconditions, AViolatedCheckReportsOneLineAndThrowsWithItsPlace)
{
    const QuonMath::VectorN a(3, 1.0), shorter(2, 1.0);
    const Eigen::VectorXd four = Eigen::VectorXd::Ones(4);
    const struct {
        std::function<void()> call;
        const char* place;
        const char* condition;
    } cases[] = {
        {[&] { QuonMath::VectorN::dot(a, shorter); }, "math/VectorN.cpp:", "b.n >= a.n"},
        {[&] { QuonMath::tensor5_to_orthonormal(four); }, "math/TensorForms.h:", "v.size() == 5"},
    };
    for (const auto& c : cases) {
        MathHookCapture capture;
        const std::string what = failureOf(c.call);
        EXPECT_EQ(what.rfind(c.place, 0), 0u) << what;
        EXPECT_NE(what.find(std::string("precondition failed: ") + c.condition), std::string::npos) << what;
        ASSERT_EQ(MathHookCapture::errors().size(), 1u) << what;
        EXPECT_EQ(MathHookCapture::errors()[0], what + "\n");
    }
    // The check that holds costs nothing to the result.
    EXPECT_EQ(QuonMath::VectorN::dot(shorter, a), 2.0);
}

TEST(Preconditions, ExpensiveChecksRunWhereAssertionsAreOn)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off in this build";
#else
    MathHookCapture capture;
    QuonMath::GPVector<Indexed> list;
    list.trackIndex = true;
    Indexed a, b, foreign;
    list.add(&a);
    list.add(&b);
    QuonMath::GPAttribute<Indexed, int> marks(list, 0);
    foreign.index = 5;
    EXPECT_NE(failureOf([&] { return marks[&foreign]; }).find("precondition failed"), std::string::npos);
    EXPECT_EQ(failureOf([&] { return marks[&b]; }), "");
#endif
}

} // namespace
