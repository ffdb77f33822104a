/*
 * Tests checkCurveOctants, which sorts the curve points into the eight sign octants around the
 * origin and prints one line per empty octant, or one line when all are filled. The digits give x,
 * y, z in order, 1 for a positive coordinate. CurveList builds linked point chains for the cases,
 * and checkLines returns what one check printed.
 */
#include "OpenGL/CurveOctantCheck.h"

#include "Fields/DegeneratePoint.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using QuonMath::Vector3;

namespace {

// Curves of the given points in order, owned by the list.
struct CurveList {
    QuonMath::GPVector<DegenerateCurve> curves;
    ~CurveList() { curves.deleteAll(); }

    // Links the points as a doubly linked chain: each new point points back to the old tail, and
    // the tail moves forward.
    DegenerateCurve* add(const std::vector<Vector3>& positions)
    {
        auto* first = new DegeneratePoint;
        first->position = positions.front();
        auto* curve = new DegenerateCurve(first, nullptr);
        for (size_t i = 1; i < positions.size(); ++i) {
            auto* p = new DegeneratePoint;
            p->position = positions[i];
            p->prev = curve->tail;
            curve->tail->next = p;
            curve->tail = p;
            ++curve->count;
        }
        curves.add(curve);
        return curve;
    }
};

// Only the output of this one call is captured, so each check is judged on its own.
std::vector<std::string> checkLines(const CurveList& list)
{
    ConsoleCapture capture;
    checkCurveOctants(list.curves);
    return capture.lines();
}

} // namespace

TEST(CurveOctantCheck, PointsOnlyInThePositiveOctantLeaveSevenEmpty)
{
    CurveList list;
    // The first point (-1,-1,-1) is skipped, and both later points fall in octant 1 1 1, so the
    // other seven are reported.
    list.add({{-1, -1, -1}, {0.5, 0.5, 0.5}, {1, 2, 3}});
    EXPECT_EQ(checkLines(list), (std::vector<std::string>{
                                    "octant 0 0 0 empty!!", "octant 0 0 1 empty!!", "octant 0 1 0 empty!!",
                                    "octant 0 1 1 empty!!", "octant 1 0 0 empty!!", "octant 1 0 1 empty!!",
                                    "octant 1 1 0 empty!!"}));
}

TEST(CurveOctantCheck, FirstPointsAndSinglePointCurvesCountForNothing)
{
    CurveList list;
    const std::vector<Vector3> everyOctant = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
                                              {1, -1, -1},  {1, -1, 1},  {1, 1, -1},  {1, 1, 1}};
    // The curve starts in octant 0 0 0 and never comes back; a lone point there adds nothing.
    list.add(everyOctant);
    list.add({{-2, -2, -2}});
    // Each of the eight corners except the first fills its octant, and the lone (-2,-2,-2) is also
    // a first point.
    EXPECT_EQ(checkLines(list), std::vector<std::string>{"octant 0 0 0 empty!!"});

    // A zero coordinate is not positive: the origin fills octant 0 0 0.
    list.add({{5, 5, 5}, {0, 0, 0}});
    // This adds a third curve to the same list. After its first point (5,5,5), the origin counts
    // as 0 0 0.
    EXPECT_EQ(checkLines(list), std::vector<std::string>{"All octants occupied :)"});
}

TEST(CurveOctantCheck, LoopIsWalkedOnce)
{
    CurveList list;
    DegenerateCurve* loop = list.add({{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}});
    // Closing the chain back to its head would revisit (1,1,1) on a second pass, or never end.
    loop->tail->next = loop->head;
    loop->closed = 1;
    const auto lines = checkLines(list);
    // Only (-1,1,1) and (-1,-1,1) count, filling 0 1 1 and 0 0 1, so six octants are reported, 1 1
    // 1 once.
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "octant 1 1 1 empty!!"), 1);
}
