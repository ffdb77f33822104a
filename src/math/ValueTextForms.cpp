// Text forms "<x y z>" and "<w x y z>" of Vector3 and Quaternion, used by the polyline files.
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <iomanip>

namespace QuonMath {

namespace {
// Skips one delimiter token of at most one character without checking it.
void skipDelimiter(std::istream& in)
{
    char token[2];
    in >> std::setw(2) >> token;
}
} // namespace

std::ostream& operator<<(std::ostream& out, const Quaternion& q)
{
    return out << "<" << q.w << " " << q.x << " " << q.y << " " << q.z << ">";
}

std::istream& operator>>(std::istream& in, Quaternion& q)
{
    skipDelimiter(in);
    in >> q.w >> q.x >> q.y >> q.z;
    skipDelimiter(in);
    return in;
}

std::istream& operator>>(std::istream& in, Vector3& v)
{
    skipDelimiter(in);
    in >> v.x >> v.y >> v.z;
    skipDelimiter(in);
    return in;
}

} // namespace QuonMath
