#pragma once
// One cancellation or move of boundary-surface singularities, step by step, with its working
// data: the field's cancelSingularities and moveSingularity run these steps in order (the
// benchmark times them one by one). Per-vertex and per-triangle arrays are indexed by element
// index; the field's fastMarching carries the marches from one step to the next.

#include "Fields/BoundSurfTensorField.h"

#include <vector>

class SingularityEdit {
public:
    // Region radius of a move, and the largest of a cancellation.
    static constexpr double regionRadius = 0.4;
    // A cancellation's region radius: 1.5 × its path length, at most regionRadius.
    static double cancelRadius(double pathLength);

    // Saves the field's values and means.
    explicit SingularityEdit(BoundSurfTensorField& field);

    // The triangles of the other singularities (not a, not b) are excluded, and the vertices
    // within the repulsion radius of them repel.
    void computeRepulsion(const Triangle* a, const Triangle* b);
    // The cost of every vertex the march from source's vertices to target's vertices reaches.
    void computeCost(const Triangle* source, const Triangle* target);
    // Steepest cost descent from target's first vertex to a vertex of cost 0, adding each path
    // vertex's free triangles to the region. Every step lowers the cost, so the walk ends within
    // the number of reached vertices; false (with a console line) where no neighbour is lower.
    bool descendPath(const Triangle* target);
    // Marches from the path to radius; each reached triangle's key is the largest cost of its vertices.
    void markRegionKeys(double radius);
    // Grows the region to limit and collects its vertices and interior vertices.
    void growRegion(double limit);
    // The surface white, the region grey, its interior vertices red.
    void colourRegion() const;
    // The region's lines as vectors relative to a reference field seeded by seed, and back.
    void toVectorForm(Triangle* seed, bool reflect);
    void toLineForm(bool reflect);
    // Writes the saved values and means back.
    void restore();

    BoundSurfTensorField& field;
    std::vector<QuonMath::Vector2> savedValues;
    std::vector<double> savedMeans;
    std::vector<double> repulsion;
    // Unreached vertices cost SurfaceFastMarching::unreached.
    std::vector<double> cost;
    std::vector<char> excluded;
    std::vector<char> regionFlags;
    // Region lists do not track indices.
    QuonMath::GPVector<Triangle> region;
    std::vector<char> regionVertexFlags;
    std::vector<char> interiorFlags;
    QuonMath::GPVector<Vertex> regionVertices;
    QuonMath::GPVector<Vertex> interiorVertices;
    std::vector<QuonMath::Vector2> reference;
    double pathLength = 0.0;

private:
    void addPathVertex(Vertex* v);
    void collectRegionVertices();
};
