#pragma once
// The design elements in files: the 3D field's curve elements (".tensElem3d", curve points in
// model coordinates), the surface field's point elements (".tensElem2d") and painted region
// elements (".surfPntElem3D"), and polylines of an OBJ file imported as curve elements.
// Readers parse and check the whole file first: a file that cannot be opened, one that is
// malformed (a count, number or index that does not fit), or one holding an element the view
// cannot draw or the design pane cannot show (a type none of the kinds, a setting outside its
// slider's span, DesignLimits.h) prints one console line naming the file and the record and
// returns false with the fields unchanged. Writers return false when the file cannot be written.

class BoundSurfTensorField;
class TensorField3D;

bool writeTensElem3dFile(const char* path, const TensorField3D& field);
// Replaces every design element of the field by the file's curve elements; a file made on a
// mesh with another tetrahedron count loads with a warning.
bool readTensElem3dFile(const char* path, TensorField3D& field);

bool writeTensElem2dFile(const char* path, const BoundSurfTensorField& field);
// Adds the file's elements, each at its triangle's centroid with size 0.1, then applies them.
bool readTensElem2dFile(const char* path, BoundSurfTensorField& field);

bool writeSurfPntElemFile(const char* path, const BoundSurfTensorField& field);
// Adds the file's region elements, then applies every region element to the 3D field.
bool readSurfPntElemFile(const char* path, BoundSurfTensorField& field, TensorField3D& field3D);

// "v" points and "l" polylines through them (1-based indices), each a new curve element with
// the field's settings for new elements, resampled at a twentieth of the mesh radius. A file whose
// polylines would resample to more than 50 000 points in all is refused. One without a polyline
// (a mesh's faces) imports nothing and leaves the design as it is: false, with a status line that
// is no error line.
bool importObjPolylines(const char* path, TensorField3D& field);
