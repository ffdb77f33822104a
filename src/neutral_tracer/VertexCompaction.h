#pragma once
// The last step of a tracer's output: its working vertex list, numbered as the passes made it,
// split into the surface's list (the vertices its triangles use) and the list of the vertices only
// its detail records use (edge crossings, face curves, boundary pieces), each in the order they were
// made, so the split is the same for any thread count. A vertex that neither uses, or one that is
// not finite, goes. Indices are renumbered into the numbering the passes use: below the surface
// list's size an entry of it, from there an entry of the records' list.

#include "math/Preconditions.h"

#include <cstddef>
#include <vector>

// What uses a vertex, the stronger use winning.
enum class VertexUse : unsigned char { None, Record, Triangle };

inline void mark_use(std::vector<VertexUse>& use, int v, VertexUse by)
{
    if (v >= 0 && static_cast<size_t>(v) < use.size() && use[v] < by)
        use[v] = by;
}

// Per vertex of the working list: its new index, or −1 where it went.
struct VertexSplit {
    std::vector<int> index;

    int operator()(int v) const { return v >= 0 && static_cast<size_t>(v) < index.size() ? index[v] : -1; }
};

// Leaves the surface's vertices in `vertices` and puts the records' in `records` (emptied first);
// finite(vertex) says whether a vertex's position is finite. A triangle's vertex must be finite:
// the judges send a triangle with a point that is not a number to the redo.
template <class Vertex, class Finite>
VertexSplit split_vertices(std::vector<Vertex>& vertices, const std::vector<VertexUse>& use, Finite&& finite,
                           std::vector<Vertex>& records)
{
    QUON_PRECONDITION(use.size() == vertices.size());
    VertexSplit split;
    split.index.assign(vertices.size(), -1);
    std::vector<Vertex> surface;
    records.clear();
    for (size_t v = 0; v < vertices.size(); ++v) {
        if (use[v] != VertexUse::Triangle)
            continue;
        QUON_PRECONDITION(finite(vertices[v]));
        split.index[v] = static_cast<int>(surface.size());
        surface.push_back(vertices[v]);
    }
    const int first = static_cast<int>(surface.size());
    for (size_t v = 0; v < vertices.size(); ++v)
        if (use[v] == VertexUse::Record && finite(vertices[v])) {
            split.index[v] = first + static_cast<int>(records.size());
            records.push_back(vertices[v]);
        }
    vertices.swap(surface);
    return split;
}

// Renumbers a list of record entries through the split, dropping the entries whose vertex went;
// vertexOf(entry) is the entry's vertex index.
template <class Entry, class VertexOf>
void renumber_entries(std::vector<Entry>& entries, const VertexSplit& split, VertexOf&& vertexOf)
{
    size_t kept = 0;
    for (Entry& entry : entries) {
        int& v = vertexOf(entry);
        v = split(v);
        if (v >= 0)
            entries[kept++] = entry;
    }
    entries.resize(kept);
}
