/*
 * Checks the text stream operators of Vector3 and Quaternion. Values are written as
 * space-separated components inside angle brackets, and read back from any single-character
 * delimiters. Failed reads must leave the stream in its failed state.
 */
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

using QuonMath::Quaternion;
using QuonMath::Vector3;

namespace {

TEST(ValueTextForms, WrittenForms)
{
    std::ostringstream out;
    out << Vector3(1, 2.5, -3) << " " << Quaternion(1, 0, -0.5, 2);
    // Default stream formatting prints whole numbers without a decimal point, so 1 appears as "1".
    EXPECT_EQ(out.str(), "<1 2.5 -3> <1 0 -0.5 2>");
}

TEST(ValueTextForms, Vector3ReadsWhateverSingleCharacterDelimits)
{
    // The delimiters are skipped unchecked.
    for (const std::string text : {"<1 2 3>", "[1 2 3]", "< 1 2 3 >", "(1 2 3)"}) {
        std::istringstream in(text);
        Vector3 v;
        in >> v;
        EXPECT_FALSE(in.fail()) << text;
        EXPECT_EQ(v, Vector3(1, 2, 3)) << text;
    }
}

TEST(ValueTextForms, ValuesReadBackInSequence)
{
    const Vector3 v(0.1, -2e-7, 12345.678);
    const Quaternion q(0.3, -0.4, 1.0 / 3, 7);
    std::stringstream text;
    // Seventeen significant digits let each double read back bit for bit, which the exact
    // EXPECT_EQ checks below rely on.
    text << std::setprecision(17) << v << " " << q << " " << Vector3(4, 5, 6);
    Vector3 readV, next;
    Quaternion readQ;
    // Each read consumes its own closing delimiter, so the following read starts at the next
    // value.
    text >> readV >> readQ >> next;
    EXPECT_FALSE(text.fail());
    EXPECT_EQ(readV, v);
    EXPECT_EQ(readQ.w, q.w);
    EXPECT_EQ(readQ.x, q.x);
    EXPECT_EQ(readQ.y, q.y);
    EXPECT_EQ(readQ.z, q.z);
    EXPECT_EQ(next, Vector3(4, 5, 6));
}

TEST(ValueTextForms, MalformedTextLeavesTheStreamFailed)
{
    // A non-number component, a missing closing delimiter and empty text must each fail.
    for (const std::string text : {"<1 x 3>", "<1 2", ""}) {
        std::istringstream in(text);
        Vector3 v;
        in >> v;
        EXPECT_TRUE(in.fail()) << "'" << text << "'";
    }
    // Three components between the delimiters are not a quaternion, so the read must fail.
    std::istringstream in("<1 2 3>");
    Quaternion q;
    in >> q;
    EXPECT_TRUE(in.fail());
}

} // namespace
