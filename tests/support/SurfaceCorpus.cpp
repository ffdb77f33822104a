#include "support/SurfaceCorpus.h"

#include "ShapeObjects/TetGridFixture.h"
#include "neutral_tracer/ModeSurfaceChecks.h"
#include "neutral_tracer/SeamBallFixture.h"
#include "support/DefaultLinearField.h"

#include <Eigen/SVD>

#include <cmath>
#include <functional>
#include <random>
#include <set>

using QuonMath::LinearCoefficients;
using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace surface_corpus {

namespace {

using Five = std::array<double, 5>;

Vector5d fiveAt(const LinearCoefficients& c, const Vector3& p)
{
    Vector5d t;
    for (int i = 0; i < 5; ++i)
        t(i) = c(i, LinearCoefficients::X) * p.x + c(i, LinearCoefficients::Y) * p.y +
               c(i, LinearCoefficients::Z) * p.z + c(i, LinearCoefficients::Constant);
    return t;
}

// The linear field taking the given tensors at the reference tetrahedron's corners. Its corners c_i
// satisfy c_i·c_j = 4δ_ij − 1, so the barycentric weights are (1 + c_i·p)/4 and the coefficients
// quarter sums of the corner tensors: exact for the dyadic numbers of the cases.
LinearCoefficients fieldThroughCorners(const std::array<Five, 4>& corners)
{
    const std::array<Vector3, 4> c = referenceTetCorners();
    std::array<Five, 4> rows{};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 5; ++k) {
            rows[0][k] += 0.25 * corners[i][k];
            rows[1][k] += 0.25 * c[i].x * corners[i][k];
            rows[2][k] += 0.25 * c[i].y * corners[i][k];
            rows[3][k] += 0.25 * c[i].z * corners[i][k];
        }
    return linearField(rows);
}

// The tensors of a field given by its value at every point, on a built-in mesh.
surface_check::FieldMesh fieldOnMesh(const TetMesh& mesh, const std::function<Vector5d(const Vector3&)>& tensorAt)
{
    surface_check::FieldMesh field;
    for (const TetVert* v : mesh.vertices) {
        field.positions.push_back(v->position);
        field.tensors.push_back(tensorAt(v->position));
    }
    for (const Tet* t : mesh.tets)
        field.tets.push_back(
            {t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index, t->vertices[3]->index});
    return field;
}

// mode +1 at a point: diag(2, −1, −1); its negative has mode −1.
const Five modePlusOne = {2, 0, 0, -1, 0};

Five plus(const Five& a, const Five& b, double s = 1.0)
{
    Five r;
    for (int k = 0; k < 5; ++k)
        r[k] = a[k] + s * b[k];
    return r;
}

Five scaled(const Five& a, double s)
{
    return plus({0, 0, 0, 0, 0}, a, s);
}

// Generic-looking spatial coefficients with a simple structure, beside which T0 places a feature.
const Five structuredX = {0, 1, 0, 0, 0.5};
const Five structuredY = {0.5, 0, 1, 0, 0};
const Five structuredZ = {0, 0, 0.5, 0.5, 1};

// T0, TX, TY of the dependent fields.
const Five dependentT0 = {0.5, 0, 1, -0.5, 0};
const Five dependentTX = {1, 0, 0, 0, 0.5};
const Five dependentTY = {0, 0.5, 0, 1, 0};

// The sparse field on which the parameterised neutral surface failed whole, also on a cube mesh.
const std::array<Five, 4> parameterisedNeutralFailsWhole = {
    {{0, 0, 0.5, -0.5, 0}, {0, 0, 0, 0, 1}, {0, 0, 0, 0.5, 0}, {1, 0, -0.5, -0.5, 0}}};

} // namespace

std::array<Vector3, 4> referenceTetCorners()
{
    return {Vector3(-1, -1, -1), Vector3(1, 1, -1), Vector3(1, -1, 1), Vector3(-1, 1, 1)};
}

LinearCoefficients linearField(const std::array<Five, 4>& rows)
{
    LinearCoefficients c{};
    for (int j = 0; j < 4; ++j)
        c.setColumn(LinearCoefficients::basisColumn(j), rows[j]);
    return c;
}

CorpusCase linearCase(const std::string& name, const LinearCoefficients& c, std::vector<double> modes)
{
    CorpusCase out;
    out.name = name;
    out.linear = c;
    out.modes = std::move(modes);
    for (const Vector3& p : referenceTetCorners()) {
        out.field.positions.push_back(p);
        out.field.tensors.push_back(fiveAt(c, p));
    }
    out.field.tets = {{0, 1, 2, 3}};
    return out;
}

// Well-posed: the four coefficient tensors are independent (smallest singular value of the 5 × 4
// matrix at least 1e-3 of the largest), so the four corner tensors of any tetrahedron are too and
// each tetrahedron has one normal tensor; and no corner tensor of the reference tetrahedron is zero,
// where every mode surface would meet. Dependent fields are cases of their own.
std::vector<CorpusCase> sparseSweep()
{
    constexpr int count = 156;
    constexpr double values[8] = {0, 0, 0, 0, 0.5, -0.5, 1, -1};
    std::mt19937 random(63);
    std::uniform_int_distribution<int> pick(0, 7);
    std::vector<CorpusCase> cases;
    std::set<std::array<double, 20>> seen;
    while (static_cast<int>(cases.size()) < count) {
        LinearCoefficients c{};
        for (double& v : c)
            v = values[pick(random)];
        Eigen::Matrix<double, 5, 4> m;
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < 4; ++k)
                m(i, k) = c(i, k);
        const Eigen::Vector4d sigma = Eigen::JacobiSVD<Eigen::Matrix<double, 5, 4>>(m).singularValues();
        if (!(sigma(3) >= 1e-3 * sigma(0)) || !seen.insert(c.values).second)
            continue;
        CorpusCase candidate = linearCase("sparse " + std::to_string(cases.size()), c, {-0.5, 0.0, 0.5});
        bool zeroCorner = false;
        for (const Vector5d& t : candidate.field.tensors)
            zeroCorner = zeroCorner || t.norm() == 0.0;
        if (!zeroCorner)
            cases.push_back(std::move(candidate));
    }
    return cases;
}

std::vector<CorpusCase> structuredCases()
{
    std::vector<CorpusCase> cases;
    const auto add = [&](const std::string& name, const std::array<Five, 4>& rows, std::vector<double> modes) {
        cases.push_back(linearCase(name, linearField(rows), std::move(modes)));
    };
    for (const double sign : {1.0, -1.0}) {
        const Five degenerate = scaled(modePlusOne, sign);
        const std::string mode = sign > 0 ? "+1" : "-1";
        const std::vector<double> near = {0.5 * sign, 0.9 * sign};
        // T(0, 0, −1) = T0 − TZ: the midpoint of the edge between corners 0 and 1.
        add("degenerate point (mode " + mode + ") at an edge's midpoint",
            {plus(degenerate, structuredZ), structuredX, structuredY, structuredZ}, near);
        // T(−1, −1, −1) = T0 − TX − TY − TZ: corner 0.
        add("degenerate point (mode " + mode + ") at a corner",
            {plus(plus(plus(degenerate, structuredX), structuredY), structuredZ), structuredX, structuredY,
             structuredZ},
            near);
        // T(0) = T0: the degenerate curve through the origin crosses the tetrahedron's inside.
        add("mode " + mode + " degenerate curve through the inside",
            {degenerate, structuredX, structuredY, structuredZ}, {-0.9, -0.5, 0.0, 0.5, 0.9});
    }

    // det T = 0 along the edge between corners 0 and 1: both tensors there annihilate e_z.
    const Five annihilatesZ = {1, 0, 0, -1, 0};
    const Five annihilatesZToo = {1, 1, 0, -1, 0};
    cases.push_back(linearCase(
        "det 0 along an edge",
        fieldThroughCorners({annihilatesZ, annihilatesZToo, {0, 0, 1, 0.5, 0}, {-0.5, 0, 0, 0, 1}}), {0.0, 0.5}));

    // Dependent tensors: T0 + x'·TX + y'·TY with TZ = 0, (x', y', z') a rotation of (x, y, z) by the
    // rational rotation matrix R; and TZ = TX + TY exactly.
    const Five &t0 = dependentT0, &tx = dependentTX, &ty = dependentTY;
    const double R[3][3] = {{2.0 / 3, -1.0 / 3, 2.0 / 3}, {2.0 / 3, 2.0 / 3, -1.0 / 3}, {-1.0 / 3, 2.0 / 3, 2.0 / 3}};
    add("dependent: TZ = 0 turned",
        {t0, plus(scaled(tx, R[0][0]), ty, R[1][0]), plus(scaled(tx, R[0][1]), ty, R[1][1]),
         plus(scaled(tx, R[0][2]), ty, R[1][2])},
        {-0.5, 0.0, 0.5});
    add("dependent: TZ = TX + TY", {t0, tx, ty, plus(tx, ty)}, {-0.5, 0.0, 0.5});

    // The fields the report of the faults names, in ".lintens3d" rows.
    add("parameterised neutral fails whole", parameterisedNeutralFailsWhole, {-0.5, 0.0, 0.5});
    add("classified neutral spikes",
        {{{0, -0.5, 0, 0, 0}, {0, 0, 1, 0, 0.5}, {-1, -1, 0.5, 0, 0}, {0, -0.5, 0, 0, 0.5}}}, {-0.5, 0.0, 0.5});
    cases.push_back(linearCase("default field", defaultLinearCoefficients, {-0.5, 0.0, 0.5, 0.9}));
    return cases;
}

std::vector<CorpusCase> meshCases()
{
    std::vector<CorpusCase> cases;
    const LinearCoefficients linear = linearField(parameterisedNeutralFailsWhole);
    const std::unique_ptr<TetMesh> cube = cubeTetMesh(4);
    cases.push_back({"cube of 384 tetrahedra, linear field",
                     fieldOnMesh(*cube, [&](const Vector3& p) { return fiveAt(linear, p); }),
                     std::nullopt,
                     {0.0, 0.5}});

    // Three waves per component, of wavelengths down to about the cube's size.
    std::mt19937 random(3072);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    struct Wave {
        double amplitude;
        Vector3 frequency;
        double phase;
    };
    std::array<std::array<Wave, 3>, 5> waves;
    for (auto& component : waves)
        for (Wave& w : component)
            w = {unit(random), Vector3(unit(random), unit(random), unit(random)) * 2.0, 3.0 * unit(random)};
    const auto smooth = [&waves](const Vector3& p) {
        Vector5d t = Vector5d::Zero();
        for (int k = 0; k < 5; ++k)
            for (const Wave& w : waves[k])
                t(k) += w.amplitude * std::sin(w.frequency.x * p.x + w.frequency.y * p.y + w.frequency.z * p.z + w.phase);
        return t;
    };
    const std::unique_ptr<TetMesh> fine = cubeTetMesh(8);
    cases.push_back({"random smooth field on 3072 tetrahedra", fieldOnMesh(*fine, smooth), std::nullopt, {0.0, 0.5}});

    // Features on the faces and edges between tetrahedra, where patches made in different ways meet.
    // On the 162-tetrahedron cube the origin is the middle of the main diagonal of the middle cell,
    // an edge of its six tetrahedra: the degenerate curves of the structured fields run through it.
    const std::unique_ptr<TetMesh> small = cubeTetMesh(3);
    const auto linearOnSmall = [&](const std::string& name, const std::array<Five, 4>& rows,
                                   std::vector<double> modes) {
        const LinearCoefficients c = linearField(rows);
        cases.push_back({name + " on 162 tetrahedra", fieldOnMesh(*small, [&](const Vector3& p) { return fiveAt(c, p); }),
                         std::nullopt, std::move(modes)});
    };
    linearOnSmall("mode +1 degenerate curve", {modePlusOne, structuredX, structuredY, structuredZ}, {0.0, 0.5, 0.9});
    linearOnSmall("mode -1 degenerate curve", {scaled(modePlusOne, -1.0), structuredX, structuredY, structuredZ},
                  {-0.9, -0.5});
    linearOnSmall("dependent: TZ = TX + TY", {dependentT0, dependentTX, dependentTY, plus(dependentTX, dependentTY)},
                  {0.0, 0.5});
    // The smooth field shifted so that the midpoint of the edge from (−1/3, −1/3, −1/3) to
    // (1/3, −1/3, −1/3) interpolates a tensor of mode +1 (its ends' mean), and one of its ends
    // takes a tensor of mode −1.
    const Vector3 a(-1.0 / 3, -1.0 / 3, -1.0 / 3), b(1.0 / 3, -1.0 / 3, -1.0 / 3);
    const Vector5d plusOne = Eigen::Map<const Vector5d>(modePlusOne.data());
    const Vector5d atMidpoint = 0.5 * (smooth(a) + smooth(b));
    cases.push_back({"random field with mode +1 at an edge's midpoint on 162 tetrahedra",
                     fieldOnMesh(*small, [&](const Vector3& p) { return (smooth(p) - atMidpoint + plusOne).eval(); }),
                     std::nullopt,
                     {0.0, 0.5, 0.9}});
    cases.push_back({"random field with mode -1 at a vertex on 162 tetrahedra",
                     fieldOnMesh(*small, [&](const Vector3& p) { return (smooth(p) - smooth(a) - plusOne).eval(); }),
                     std::nullopt,
                     {-0.9, -0.5, 0.0}});
    // A ball of 5472 tetrahedra whose field is quadratic in the position: the mode has creases on
    // the faces, so neighbours are redone on the same steps and meet there.
    cases.push_back({"seam ball of 5472 tetrahedra",
                     mode_mesh::fieldMeshOf(mode_mesh::seamBall()),
                     std::nullopt,
                     {-0.5, 0.0, 0.5, 0.9}});
    return cases;
}

std::vector<CorpusCase> fullCorpus()
{
    std::vector<CorpusCase> all = structuredCases();
    for (std::vector<CorpusCase> part : {meshCases(), sparseSweep()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace surface_corpus
