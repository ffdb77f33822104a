/*
 * Tells whether a part's triangles are wound one way: corners snap to a grid of spacing weld,
 * triangles that collapse are skipped, and each undirected edge counts its uses and its runs from
 * smaller to larger key.
 */
#include "neutral_tracer/PartWinding.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

bool turned_against_neighbour(const std::vector<std::array<QuonMath::Vector3, 3>>& part, double weld)
{
    using Key = std::array<long long, 3>;
    const auto keyOf = [weld](const QuonMath::Vector3& x) {
        // Two corners rounding to the same cell get one key, so they count as one point.
        return Key{std::llround(x.x / weld), std::llround(x.y / weld), std::llround(x.z / weld)};
    };
    // Per edge, its uses and how many run it from its smaller to its larger end.
    std::map<std::pair<Key, Key>, std::pair<int, int>> edges;
    for (const std::array<QuonMath::Vector3, 3>& triangle : part) {
        const std::array<Key, 3> k{keyOf(triangle[0]), keyOf(triangle[1]), keyOf(triangle[2])};
        if (k[0] == k[1] || k[1] == k[2] || k[2] == k[0])
            continue;
        for (int e = 0; e < 3; ++e) {
            const Key& a = k[e];
            const Key& b = k[(e + 1) % 3];
            // std::minmax makes a run in either direction reach the same entry; a < b compares the
            // keys lexicographically.
            std::pair<int, int>& uses = edges[std::minmax(a, b)];
            ++uses.first;
            uses.second += a < b;
        }
    }
    // An edge two triangles share, run once each way, counts 1 forward run; 0 or 2 means both run
    // it alike, so one triangle is turned. Edges used once or more than twice are not judged.
    return std::any_of(edges.begin(), edges.end(),
                       [](const auto& edge) { return edge.second.first == 2 && edge.second.second != 1; });
}
