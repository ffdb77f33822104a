#pragma once
// The virtual trackball: single-precision quaternions (x, y, z, w; the scalar last) that turn a
// drag between two points in normalised window coordinates into a rotation. Every view uses it.

// Radius of the trackball in normalised window units.
constexpr float trackballRadius = 0.8f;
// Compositions between two renormalisations of a composed quaternion.
constexpr int trackballRenormaliseCount = 97;

// Compositions since the last renormalisation, shared by every caller of composeQuats.
extern int trackballCompositions;

// The square root computed in double precision and rounded to float.
float trackballSqrt(float x);
// The rotation for a drag from (p1x, p1y) to (p2x, p2y): the identity when the points are equal.
void trackballRotation(float q[4], float p1x, float p1y, float p2x, float p2y);
// dest = q2·q1, the rotation q1 followed by q2; every 98th composition is divided by its squared
// length so that drift in the length stays bounded.
void composeQuats(const float q1[4], const float q2[4], float dest[4]);
// The rotation matrix of q (row by row), scaled by 2/|q|² so any non-zero q gives a rotation.
void quatToRotMatrix(const float q[4], float m[4][4]);
// The quaternion of the rotation part of m (row by row).
void rotMatrixToQuat(const float m[4][4], float q[4]);
