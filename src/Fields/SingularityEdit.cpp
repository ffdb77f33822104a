/*
 * Carries out the steps of one singularity cancellation or move: repulsion from the other
 * singularities, a cost march from the source, a steepest descent from the target that seeds the
 * region, a march from the path that keys and colours triangles, region growth, and the switch of
 * the region's lines to vectors and back. Every march runs on the field's one fastMarching, so
 * each step either resets it or builds on the sources the step before left. The field's values and
 * means are copied first, so restore can undo any step.
 */
#include "Fields/SingularityEdit.h"

#include "gui/console/ConsoleLog.h"
#include "math/ColorHelpers.h"

#include <algorithm>

namespace {

// Other singularities push the path away within this distance.
constexpr double repulsionRadius = 0.2;
// The path ends at a vertex of the source triangle, where the cost is 0.
constexpr double costReached = 1e-13;
// A cancellation's region radius per unit of path length.
constexpr double pathRadiusFactor = 1.5;
// Region keys are coloured blue (0) through red (this value and beyond).
constexpr double keyColourRange = 1.4;
// Hue of key 0; the hue falls linearly to 0 at keyColourRange.
constexpr float keyHue = 240.0f;

// The march's distance plus the repulsion where it exceeds the repulsion radius.
double repelledCost(double distance, double repulsion)
{
    // For example, distance 0.1 costs 0.1 whatever the repulsion, and distance 0.3 with repulsion
    // 0.05 costs 0.35.
    return distance > repulsionRadius ? distance + repulsion : distance;
}

} // namespace

// Path length 0.2 gives min(0.4, 0.3) = 0.3; path length 0.5 gives 0.75, capped at 0.4.
double SingularityEdit::cancelRadius(double pathLength)
{
    return std::min(regionRadius, pathRadiusFactor * pathLength);
}

SingularityEdit::SingularityEdit(BoundSurfTensorField& field_)
    : field(field_), savedValues(field_.vertexValue.values), savedMeans(field_.vertexMean.values),
      repulsion(field_.mesh->vertices.size(), 0.0), cost(field_.mesh->vertices.size(), SurfaceFastMarching::unreached),
      excluded(field_.mesh->triangles.size(), 0), regionFlags(field_.mesh->triangles.size(), 0),
      regionVertexFlags(field_.mesh->vertices.size(), 0), interiorFlags(field_.mesh->vertices.size(), 0)
{
}

void SingularityEdit::computeRepulsion(const Triangle* a, const Triangle* b)
{
    SurfaceFastMarching& fm = *field.fastMarching;
    fm.reset();
    for (const BoundSurfSingularity* s : field.singularities) {
        // The singularities at a and b are the ones edited, so they neither repel nor are
        // excluded.
        if (s->triangle == a || s->triangle == b)
            continue;
        excluded[s->triangle->index] = 1;
        for (Vertex* v : s->triangle->vertices)
            fm.addSource(v, 0.0);
    }
    fm.march(repulsionRadius);
    for (const Vertex* v : fm.touchedVertices)
        repulsion[v->index] = repulsionRadius - std::min(repulsionRadius, fm.distance[v]);
}

void SingularityEdit::computeCost(const Triangle* source, const Triangle* target)
{
    SurfaceFastMarching& fm = *field.fastMarching;
    fm.reset();
    for (Vertex* v : source->vertices)
        fm.addSource(v, 0.0);
    for (Vertex* v : target->vertices)
        fm.targets.add(v);
    fm.march(SurfaceFastMarching::unreached);
    for (const Vertex* v : fm.touchedVertices)
        cost[v->index] = repelledCost(fm.distance[v], repulsion[v->index]);
}

void SingularityEdit::addPathVertex(Vertex* v)
{
    // Each path vertex becomes a source at distance 0 for the march that markRegionKeys runs next.
    field.fastMarching->addSource(v, 0.0);
    for (Triangle* t : v->triangles) {
        if (excluded[t->index] || regionFlags[t->index])
            continue;
        regionFlags[t->index] = 1;
        region.add(t);
    }
}

bool SingularityEdit::descendPath(const Triangle* target)
{
    field.fastMarching->reset();
    Vertex* current = target->vertices[0];
    addPathVertex(current);
    while (cost[current->index] >= costReached) {
        Vertex* lowest = nullptr;
        for (Vertex* n : current->neighbors)
            if (!lowest || cost[n->index] < cost[lowest->index])
                lowest = n;
        // A step must lower the cost strictly; otherwise, as at an untouched vertex among
        // untouched neighbours, the search ends.
        if (!lowest || cost[lowest->index] >= cost[current->index]) {
            consolePrintLine("Path search stuck: no lower neighbour.");
            return false;
        }
        pathLength += (lowest->position - current->position).length();
        addPathVertex(lowest);
        current = lowest;
    }
    return true;
}

void SingularityEdit::markRegionKeys(double radius)
{
    SurfaceFastMarching& fm = *field.fastMarching;
    // There is no reset here: the march continues from the path vertices that descendPath added,
    // so this call must follow descendPath.
    fm.march(radius);
    for (Triangle* t : fm.touchedTriangles) {
        double key = 0.0;
        for (const Vertex* v : t->vertices)
            key = std::max(key, repelledCost(fm.distance[v], repulsion[v->index]));
        t->key = key;
        float r, g, b;
        // Key 0 gives hue 240 (blue), key 0.7 gives 240 × 0.5 = 120, and key 1.4 or more gives 0
        // (red).
        QuonMath::hsvToRgb(keyHue * static_cast<float>(std::clamp(1.0 - key / keyColourRange, 0.0, 1.0)), 1.0f, 1.0f,
                           r, g, b);
        QuonMath::setElementColor(*t, r, g, b);
    }
}

void SingularityEdit::growRegion(double limit)
{
    field.growRegion(region, regionFlags, excluded, limit);
    collectRegionVertices();
}

void SingularityEdit::colourRegion() const
{
    for (Triangle* t : field.mesh->triangles)
        QuonMath::setElementColor(*t, 1.0f, 1.0f, 1.0f);
    for (Triangle* t : region)
        QuonMath::setElementColor(*t, 0.5f, 0.5f, 0.5f);
    for (Vertex* v : interiorVertices)
        QuonMath::setElementColor(*v, 1.0f, 0.0f, 0.0f);
}

void SingularityEdit::collectRegionVertices()
{
    for (const Triangle* t : region) {
        for (Vertex* v : t->vertices) {
            if (regionVertexFlags[v->index])
                continue;
            regionVertexFlags[v->index] = 1;
            regionVertices.add(v);
            // A vertex is interior when every triangle around it is in the region; a vertex
            // touching an excluded triangle never is.
            const bool interior = std::all_of(v->triangles.begin(), v->triangles.end(),
                                              [this](const Triangle* u) { return regionFlags[u->index] != 0; });
            if (interior) {
                interiorFlags[v->index] = 1;
                interiorVertices.add(v);
            }
        }
    }
}

void SingularityEdit::toVectorForm(Triangle* seed, bool reflect)
{
    field.computeReferenceField(seed, reference, &regionVertices, &regionVertexFlags);
    field.toVectorField(reference, regionVertices);
    if (reflect)
        field.reflectAbout(reference, regionVertices);
}

void SingularityEdit::toLineForm(bool reflect)
{
    // Undoes toVectorForm in reverse order, so it needs the same reflect flag and the reference
    // that toVectorForm filled.
    if (reflect)
        field.reflectAbout(reference, regionVertices);
    field.toLineField(reference, regionVertices);
}

void SingularityEdit::restore()
{
    field.restoreValues(savedValues, savedMeans);
}
