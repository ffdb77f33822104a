/*
 * Constructs stream points and converts them to and from text. A copy gets a fresh GPElement base
 * and only the position, frame, tetrahedron and segment length, so it is in no line and has no
 * owner. The writer raises the precision just for the record and then restores it; the reader
 * reads into locals and commits them only when every extraction succeeded.
 */
#include "Fields/StreamPoint.h"

#include "Fields/StreamTextForms.h"

#include <limits>

using QuonMath::Vector3;

StreamPoint::StreamPoint(const Vector3& position_, Tet* tet_) : position(position_), tet(tet_) {}

StreamPoint::StreamPoint(const StreamPoint& other)
    : GPElement(),
      position(other.position),
      LX(other.LX),
      LY(other.LY),
      LZ(other.LZ),
      tet(other.tet),
      segmentLength(other.segmentLength)
{
}

namespace {
// Label widths of the reader: one more than the longest label text.
constexpr int streamPointLabelWidth = 12;  // "StreamPoint"
// "[p=" sits directly before the position, so the width stops the read after its three characters.
constexpr int openLabelWidth = 4;   // "[p="
constexpr int frameLabelWidth = 5;  // "|LX=", "|LY=", "|LZ="
constexpr int closeLabelWidth = 2;  // "]"
} // namespace

std::ostream& operator<<(std::ostream& out, const StreamPoint& point)
{
    const std::streamsize previous = out.precision(std::numeric_limits<double>::max_digits10);
    if (gStreamTextLabels)
        out << "StreamPoint";
    out << "[p=" << point.position << "|LX=" << point.LX << "|LY=" << point.LY << "|LZ=" << point.LZ << "]";
    out.precision(previous);
    return out;
}

std::istream& operator>>(std::istream& in, StreamPoint& point)
{
    Vector3 position, lx, ly, lz;
    if (gStreamTextLabels)
        skipTextLabel(in, streamPointLabelWidth);
    skipTextLabel(in, openLabelWidth);
    in >> position;
    for (Vector3* axis : {&lx, &ly, &lz}) {
        skipTextLabel(in, frameLabelWidth);
        in >> *axis;
    }
    skipTextLabel(in, closeLabelWidth);
    if (in) {
        point.position = position;
        point.LX = lx;
        point.LY = ly;
        point.LZ = lz;
    }
    return in;
}
