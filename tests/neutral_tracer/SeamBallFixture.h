#pragma once
// The seam-ball field (data/seam-ball/README.md): a tetrahedral ball with a tensor at every vertex,
// read from the tests' data as tests find it from src/, where they run.

#include "FileIO/TetMeshFormats.h"
#include "neutral_tracer/ModeMeshFixture.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace mode_mesh {

// The field's files without their endings, as seen from src/.
constexpr const char* seamBallFiles = "../tests/neutral_tracer/data/seam-ball/ball";

// The ball's vertices with their tensors and its tetrahedra (their ids their indices, as the
// extractors name them), or only the tetrahedra listed (a part of the ball on all of its vertices,
// so that every point keeps its global vertex ids). Throws where the files cannot be read.
inline ModeMesh seamBall(const std::vector<int>& onlyTets = {})
{
    const std::string base = seamBallFiles;
    MeshArrays arrays;
    if (!readTetGenArrays((base + ".ele").c_str(), arrays))
        throw std::runtime_error("cannot read " + base + ".ele");
    std::ifstream tensors(base + ".tens");
    std::vector<QuonMath::Vector5d> values(arrays.positions.size());
    for (QuonMath::Vector5d& t : values)
        for (int i = 0; i < 5; ++i)
            if (!(tensors >> t(i)))
                throw std::runtime_error("cannot read " + base + ".tens");
    std::vector<std::array<int, 4>> tets;
    if (onlyTets.empty())
        tets = arrays.tets;
    for (const int t : onlyTets)
        tets.push_back(arrays.tets.at(static_cast<size_t>(t)));
    return withVertexTensors(arrays.positions, tets, values);
}

} // namespace mode_mesh
