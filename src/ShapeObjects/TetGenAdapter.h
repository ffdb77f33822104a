#pragma once
// The only gateway to TetGen: tetrahedralisation of a closed surface. TetGen runs in a child
// process, so that a crash inside it (which its own error handling does not catch) cannot end
// the program; the child hands the nodes and tetrahedra back through a pipe.

#include "FileIO/MeshArrays.h"
#include "math/WorkStatus.h"

#include <functional>
#include <string>

// Tetrahedralises the closed surface given by its positions and triangles with the switch
// string "pQ" (a piecewise linear complex; quiet) into positions and tetrahedra.
// False, with `out` unchanged and `error` saying why, when TetGen gives up or crashes; the caller
// reports it. While TetGen works, this process runs `check` (when given): when it refuses the
// surface (false, with its reason in `error`), TetGen is stopped and the refusal is the result.
// A stop requested through `status` (when given) ends TetGen's process: false with `error` "stopped".
bool tetgenTetrahedralize(const MeshArrays& surface, MeshArrays& out, std::string& error,
                          const std::function<bool(std::string&)>& check = {},
                          const QuonMath::WorkStatus* status = nullptr);
