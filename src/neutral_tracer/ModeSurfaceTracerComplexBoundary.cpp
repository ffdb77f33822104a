// The complex boundary of a tetrahedron as eight mirrored arcs, the direction grid outside the
// complex region, the level sets of the mode surface, and the complex-boundary path of the
// construction.
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "math/Constants.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ComplexBoundarySampler.h"
#include "neutral_tracer/ModeSurfaceParams.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace {

// The sign patterns of the eight arcs. Arcs 0, 2, 4, 6 run over all samples, arcs 1, 3, 5, 7 back
// over the inner ones; arcs 4 to 7 are arcs 0 to 3 with every sign reversed.
constexpr int arcSigns[8][3] = {{1, 1, 1},    {-1, 1, 1},  {-1, -1, 1}, {1, -1, 1},
                                {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {-1, 1, -1}};

// Appends the closed contour of the first-octant samples, one vertex made from `model` per sample
// visited, with direction E·(σ ⊙ sample) (normalised when asked); arcs, when given, receives each
// arc's vertex positions relative to the contour's first vertex. With partners, vertex bsize + j
// (the antipode of j) gets the partner j; bsize is the vertex count of arcs 0 to 3.
void append_contour(const std::vector<Eigen::Vector3d>& samples, const Eigen::Matrix3d& E, bool normalise,
                    bool partners, const ModeSurfaceVertex& model, std::vector<ModeSurfaceVertex>& out,
                    std::vector<std::vector<int>>* arcs)
{
    const int ns = static_cast<int>(samples.size());
    const size_t first = out.size();
    // bsize counts the vertices of arcs 0 to 3. Each forward arc has ns vertices and each backward
    // arc has ns − 2. For example, ns = 4 gives 4 + 2 + 4 + 2 = 12, so the contour holds 24
    // vertices. With ns below 2 the backward arcs are empty.
    const int bsize = 2 * ns + 2 * std::max(0, ns - 2);
    for (int arc = 0; arc < 8; ++arc) {
        const Eigen::Vector3d sign(arcSigns[arc][0], arcSigns[arc][1], arcSigns[arc][2]);
        std::vector<int> positions;
        const bool forward = arc % 2 == 0;
        // Backward arcs step from ns − 2 down to 1, so they leave out the end samples 0 and ns −
        // 1.
        for (int i = forward ? 0 : ns - 2; forward ? i < ns : i >= 1; i += forward ? 1 : -1) {
            const int position = static_cast<int>(out.size() - first);
            ModeSurfaceVertex vertex = model;
            const Eigen::Vector3d u = E * sign.cwiseProduct(samples[i]);
            vertex.direction = fromEigen(normalise ? unit_or_zero(u) : u);
            // Arcs 4 to 7 repeat arcs 0 to 3 in the same index pattern with every sign reversed.
            // So position bsize + j holds −E·(σ ⊙ sample) of position j, and only those later
            // vertices receive a partner.
            if (partners && position >= bsize)
                vertex.partner = position - bsize;
            out.push_back(vertex);
            positions.push_back(position);
        }
        if (arcs)
            arcs->push_back(std::move(positions));
    }
    // Checks that the eight arcs produced exactly twice the count of arcs 0 to 3.
    assert(static_cast<int>(out.size() - first) == 2 * bsize);
}

// The default levels of a sampling count: 2 − ((n + 1)/i)² for i = 1 … n, n = ⌊a/2⌋.
std::vector<double> default_levels(int sampling)
{
    // For example, sampling 6 gives n = 3 and the levels 2 − 16 = −14, 2 − 4 = −2 and 2 − 16/9 ≈
    // 0.22. A sampling count of 0 or 1 gives no levels.
    const int n = sampling / 2;
    std::vector<double> levels;
    for (int i = 1; i <= n; ++i)
        levels.push_back(2.0 - std::pow(double(n + 1) / i, 2));
    return levels;
}

} // namespace

void ModeSurfaceTracer::sample_complex_arc(int tet, std::vector<Eigen::Vector3d>& out) const
{
    const ComplexBoundarySampler sampler(*this, tet_infos[tet]);
    // The output is replaced, not appended to. The samples run from alpha_start to alpha_end,
    // crowded towards both ends.
    out.clear();
    for (double alpha : crowded_alphas(sampler.alpha_start, sampler.alpha_end, complex_boundary_steps))
        out.push_back(sampler.point_at(alpha));
}

std::vector<ModeSurfaceVertex> ModeSurfaceTracer::sample_complex_boundary(int tet)
{
    ModeSurfaceVertex model;
    model.kind = ModeSurfaceVertex::ComplexBoundary;
    model.source_a = tet;
    std::vector<ModeSurfaceVertex> complex_verts;
    // Here the eight arcs are skipped, and nothing is appended to complex_boundary_arcs.
    if (mode_value == 0.0) {
        // The complex region shrinks to the mode-zero directions.
        const std::array<Eigen::Vector3d, 2>& n = tet_infos[tet].section_dirs;
        for (int i = 0; i < 4; ++i) {
            ModeSurfaceVertex vertex = model;
            vertex.direction = fromEigen(i % 2 ? Eigen::Vector3d(-n[i / 2]) : n[i / 2]);
            // Odd entries are the antipodes. Each one's partner is the entry just before it,
            // matching the bsize + j rule of the arc contour.
            vertex.partner = i % 2 ? i - 1 : -1;
            complex_verts.push_back(vertex);
        }
        return complex_verts;
    }
    std::vector<Eigen::Vector3d> samples;
    sample_complex_arc(tet, samples);
    std::vector<std::vector<int>> arcs;
    append_contour(samples, tet_infos[tet].normal_frame, false, true, model, complex_verts, &arcs);
    // The arc positions count from this tetrahedron's first boundary vertex. get_complex_boundary
    // clears the list beforehand, so it only ever holds the last tetrahedron's arcs.
    complex_boundary_arcs.insert(complex_boundary_arcs.end(), arcs.begin(), arcs.end());
    return complex_verts;
}

std::vector<ModeSurfaceVertex> ModeSurfaceTracer::sample_direction_grid(int tet) const
{
    const ModeTetInfo& info = tet_infos[tet];
    require_distinct_normal_eigenvalues(info);
    const double q = direction_grid_stretch(info.normal_eigenvalues);
    const int a = grid_samples_u; // the sampling count
    const double step = QuonMath::pi / a;
    std::vector<ModeSurfaceVertex> grid;
    double theta = 0.0;
    // There are a + 1 rings from θ = 0 to π, with 2a azimuths each, spaced π/a apart. For example,
    // a = 4 gives 40 directions before the directions in the complex region are dropped.
    for (int g = 0; g <= a; ++g, theta += step) {
        double phi = 0.0;
        for (int i = 0; i < 2 * a; ++i, phi += step) {
            ModeSurfaceVertex vertex;
            vertex.direction = fromEigen(info.normal_frame * direction_grid_point(q, theta, phi));
            vertex.source_a = tet;
            // Only the four combinations of the first or last ring with azimuth 0 or π are flagged
            // as poles.
            const bool pole = (g == 0 || g == a) && (i == 0 || i == a);
            vertex.kind = pole ? ModeSurfaceVertex::GridPole : ModeSurfaceVertex::GridDirection;
            if (!in_complex_region(tet, vertex.direction))
                grid.push_back(vertex);
        }
    }
    return grid;
}

std::vector<ModeSurfaceVertex> ModeSurfaceTracer::trace_level_sets(int tet, const std::vector<double>& levels,
                                                                   bool fill) const
{
    const std::vector<double> values = levels.empty() ? default_levels(grid_samples_u) : levels;
    std::vector<ModeSurfaceVertex> result;
    const ComplexBoundarySampler sampler(*this, tet_infos[tet]);
    const Eigen::Matrix3d& E = tet_infos[tet].normal_frame;
    // At least one step per arc, so a small sampling count still closes the contours.
    const int n = std::max(1, grid_samples_u / 4);
    for (double L : values) {
        std::vector<double> alphas = sampler.level_alphas(L);
        std::sort(alphas.begin(), alphas.end());
        const size_t alpha_pair_num = alphas.size() / 2;
        // Each closed piece needs one entry pair of alphas and one exit pair. Any level whose
        // crossing count gives neither 1 nor 2 pairs is reported on standard error and skipped;
        // the remaining levels still go ahead.
        if (alpha_pair_num != 1 && alpha_pair_num != 2) {
            std::fprintf(stderr, "level %g of tet %d meets the octant's edges %zu times; no level set traced\n", L, tet,
                         alphas.size());
            continue;
        }
        for (size_t p = 0; p < alpha_pair_num; ++p) {
            std::vector<Eigen::Vector3d> samples;
            for (double alpha : crowded_alphas(alphas[2 * p], alphas[2 * p + 1], n))
                samples.push_back(sampler.level_point_at(alpha, L));
            ModeSurfaceVertex model;
            // The kind of the whole contour is chosen from its first sample alone. That assumes a
            // contour lies entirely inside or entirely outside the complex region.
            model.kind = in_complex_region(tet, fromEigen(unit_or_zero(E * samples[0])))
                             ? ModeSurfaceVertex::LevelSetDirection
                             : ModeSurfaceVertex::GridDirection;
            std::vector<ModeSurfaceVertex> levelsets_verts_oneCts;
            append_contour(samples, E, true, false, model, levelsets_verts_oneCts, nullptr);
            // Complex-region contours are left without points, because they have no real surface
            // point to fill in.
            if (fill && model.kind != ModeSurfaceVertex::LevelSetDirection)
                fill_surface_points(tet, levelsets_verts_oneCts);
            result.insert(result.end(), levelsets_verts_oneCts.begin(), levelsets_verts_oneCts.end());
        }
    }
    return result;
}

std::vector<ModeSurfaceVertex> ModeSurfaceTracer::get_complex_boundary(int tet)
{
    // The lists are cleared before sampling, so any throw below leaves all three of them empty.
    levelsets_verts.clear();
    complexBoundary_verts.clear();
    complex_boundary_arcs.clear();
    std::vector<ModeSurfaceVertex> boundary, levels;
    try {
        boundary = sample_complex_boundary(tet);
        if (boundary_variant == 0)
            levels = sample_direction_grid(tet);
        else if (boundary_variant == 1)
            levels = trace_level_sets(tet, {}, false);
    } catch (...) {
        // sample_complex_boundary may already have appended arc positions before a later step
        // threw. They are cleared here so that the rule above still holds.
        complex_boundary_arcs.clear();
        throw;
    }
    std::vector<ModeSurfaceVertex> result = boundary;
    result.insert(result.end(), levels.begin(), levels.end());
    // Boundary and level directions are filled in a single parallel batch.
    fill_surface_points(tet, result);
    // Only the boundary part is copied back. As a result, complexBoundary_verts carries points and
    // normals, while levelsets_verts stays as sampled.
    std::copy(result.begin(), result.begin() + boundary.size(), boundary.begin());
    complexBoundary_verts = std::move(boundary);
    levelsets_verts = std::move(levels);
    return result;
}

void ModeSurfaceTracer::fill_surface_points(int tet, std::vector<ModeSurfaceVertex>& verts) const
{
    // Each iteration writes only its own vertex, so the iterations share no written state.
    QuonMath::parallelFor(verts.size(), [&](int i) {
        ModeSurfaceVertex& vertex = verts[i];
        if (vertex.kind == ModeSurfaceVertex::ComplexBoundary) {
            // The normal is set even where no boundary point exists; valid records whether a point
            // exists.
            vertex.valid = boundary_point_of_direction(tet, vertex.direction, vertex.position);
            vertex.normal = complex_boundary_normal(tet, vertex.direction);
        } else if (vertex.kind == ModeSurfaceVertex::GridDirection) {
            // One tensor gives both the point and its normal.
            bool real = false;
            const Eigen::Matrix3d T = direction_tensor(tet, toEigen(vertex.direction), mode_value, beta, false, &real);
            // A direction whose tensor is not real, or whose weight sum is not positive (including
            // a weight sum that is not a number), keeps its unfilled position and valid flag.
            if (!real)
                return;
            const Eigen::Vector4d w = weights_of_tensor(tet, T);
            const double s = w.sum();
            if (!(s > 0.0))
                return;
            // Dividing the weights by their sum gives barycentric coordinates, which are mapped
            // through the corner matrix.
            vertex.position = fromEigen(get_tet_points(tets[tet]).transpose() * (w / s));
            vertex.valid = 1;
            vertex.normal = gradient_normal(tet, T);
        }
    });
}

void ModeSurfaceTracer::build_complex_boundary_region()
{
    for (int t = 0; t < static_cast<int>(tets.size()); ++t) {
        // Tetrahedra with dependent tensors are listed as problematic and add nothing to
        // region_verts.
        if (tet_infos[t].dependent) {
            problematic_tets.push_back(t);
            std::printf("%s\n", dependent_tet_message(t).c_str());
            continue;
        }
        // A sampling failure propagates out of this loop unchanged, leaving the region built only
        // for the tetrahedra before it.
        const std::vector<ModeSurfaceVertex> verts = get_complex_boundary(t);
        // The new vertices must end region_verts before triangulation. triangulate_boundary_region
        // takes its offset as the region_verts size minus this tetrahedron's point count.
        region_verts.insert(region_verts.end(), verts.begin(), verts.end());
        triangulate_boundary_region(t, mode_triangles);
    }
}
