#include "ShapeObjects/TetGenAdapter.h"

#ifndef TETLIBRARY
#define TETLIBRARY
#endif
#include <tetgen.h>

#include <array>

#include <string>
#include <vector>

using QuonMath::Vector3;

namespace {
constexpr const char* tetrahedralizeSwitches = "pf";
constexpr int cornersUsed = 4;

// TetGen takes non-const C strings.
std::vector<char> mutableString(const std::string& s)
{
    return std::vector<char>(s.c_str(), s.c_str() + s.size() + 1);
}

std::vector<Vector3> pointsOf(const tetgenio& io)
{
    std::vector<Vector3> points(static_cast<size_t>(io.numberofpoints));
    for (int i = 0; i < io.numberofpoints; ++i)
        points[i] = {io.pointlist[3 * i], io.pointlist[3 * i + 1], io.pointlist[3 * i + 2]};
    return points;
}

// Copies the first four corners of each element, rebased to 0; false at the first corner
// that names no point.
bool tetsOf(const tetgenio& io, std::vector<std::array<int, 4>>& tets)
{
    if (io.numberofcorners < cornersUsed)
        return false;
    tets.resize(static_cast<size_t>(io.numberoftetrahedra));
    for (int t = 0; t < io.numberoftetrahedra; ++t) {
        for (int k = 0; k < cornersUsed; ++k) {
            const int corner = io.tetrahedronlist[t * io.numberofcorners + k] - io.firstnumber;
            if (corner < 0 || corner >= io.numberofpoints)
                return false;
            tets[t][k] = corner;
        }
    }
    return true;
}
} // namespace

bool tetgenTetrahedralize(const MeshArrays& surface, MeshArrays& out)
{
    const std::vector<Vector3>& points = surface.positions;
    const std::vector<std::array<int, 3>>& triangles = surface.triangles;
    tetgenio in;
    tetgenio result;
    in.firstnumber = 0;
    in.numberofpoints = static_cast<int>(points.size());
    in.pointlist = new REAL[3 * points.size()];
    for (size_t i = 0; i < points.size(); ++i) {
        in.pointlist[3 * i] = points[i].x;
        in.pointlist[3 * i + 1] = points[i].y;
        in.pointlist[3 * i + 2] = points[i].z;
    }
    in.numberoffacets = static_cast<int>(triangles.size());
    in.facetlist = new tetgenio::facet[triangles.size()];
    in.facetmarkerlist = new int[triangles.size()];
    for (size_t i = 0; i < triangles.size(); ++i) {
        tetgenio::facet& f = in.facetlist[i];
        tetgenio::init(&f);
        f.numberofpolygons = 1;
        f.polygonlist = new tetgenio::polygon[1];
        tetgenio::init(&f.polygonlist[0]);
        f.polygonlist[0].numberofvertices = 3;
        f.polygonlist[0].vertexlist = new int[3]{triangles[i][0], triangles[i][1], triangles[i][2]};
        in.facetmarkerlist[i] = 0;
    }
    std::vector<char> switches = mutableString(tetrahedralizeSwitches);
    try {
        tetrahedralize(switches.data(), &in, &result);
    } catch (...) {
        return false;
    }
    MeshArrays data;
    data.positions = pointsOf(result);
    if (!tetsOf(result, data.tets))
        return false;
    out = std::move(data);
    return true;
}
