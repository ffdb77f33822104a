#pragma once
// The reference tetrahedron moved: its transform and surface follow, then the analysis of the
// linear field over it (LinearFieldPipeline.h), which reads and refreshes the whole field.

class TensorField3D;

// updateTetSurface, then with analyze the analysis of the linear field.
void applyTetVertices(TensorField3D& field, bool analyze);
// updateTetTransform, then applyTetVertices.
void resetTetVertices(TensorField3D& field, bool analyze);
// The corners from tetCornerTransform, then applyTetVertices(field, true).
void updateTetVerticesFromTransform(TensorField3D& field);
