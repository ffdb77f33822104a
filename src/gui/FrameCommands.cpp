/*
 * Holds the frame's command table, one row per command id with its dialog kind, optional title,
 * wildcard and File menu placement, and offers lookup by id plus begin and end pointers over the
 * rows in table order. Each wildcard is a list of description|pattern pairs, and a dialog's filter
 * index counts those pairs from 0, so reordering the pairs changes the index a command's handler
 * receives. Rows without a dialog carry a null wildcard, and a null title falls back to the
 * default titles.
 */
#include "gui/FrameCommands.h"

#include <iterator>

namespace {

// Four pairs, with the combined entry at filter index 0, so choosing the PLY entry returns 1, OBJ
// returns 2 and OFF returns 3.
constexpr const char* meshWildcard = "Mesh Formats|*.obj;*.ply;*.off|Stanford PLY ASCII (*.ply)|*.ply| Wavefront OBJ "
                                     "(*.obj)|*.obj|Object File Format (*.off)|*.off";
// Opening starts with a combined entry at index 0, so Tet OBJ is 1 and NODE/ELE is 2 here. The
// save wildcard below has no combined entry and gives 0 and 1 for the same formats.
constexpr const char* tetOpenWildcard =
    "Tet Mesh Formats|*.tetobj;*.ele|Tet OBJ (*.tetobj)|*.tetobj| TetGen NODE/ELE (*.ele)|*.ele";
constexpr const char* tetSaveWildcard = "Tet OBJ (*.tetobj)|*.tetobj| TetGen NODE/ELE (*.ele)|*.ele";
constexpr const char* rosyWildcard = "RoSy Field (*.rosy)|*.rosy";
constexpr const char* viewWildcard = "RoSy Field (*.trans)|*.trans";
constexpr const char* jvxWildcard = "JavaView Format (*.jvx)|*.jvx";
// Shared by the three image export rows, with indices PNG 0, PPM 1, JPG 2 and BMP 3.
constexpr const char* imageWildcard =
    "Portable Network Graphics (*.png)|*.png|Portable Pixmap (*.ppm)|*.ppm|Joint Photographic Experts Group "
    "(*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp";
constexpr const char* tens3dOpenWildcard = "3D Field (*.tens3d)|*.tens3d";
constexpr const char* tens3dSaveWildcard = "Field 3D (*.tens3d)|*.tens3d";
constexpr const char* elem3dWildcard = "3D Elements (*.tensElem3d)|*.tensElem3d";
constexpr const char* elem2dWildcard = "2D Elements (*.tensElem2d)|*.tensElem2d";
constexpr const char* exportWildcard =
    "Export formats|*.tensGrid;*.tensGrid;*.jvx;*.fld;|Discrete Element Textures [64x64x64] "
    "(*.tensGrid)|*.tensGrid|Discrete Element Textures [128x128x128] (*.tensGrid)|*.tensGrid|CubeCover JVX "
    "(*.jvx)|*.jvx|Lapped Texture Input FLD (*.fld)|*.fld";
constexpr const char* objWildcard = "OBJ (*.obj)|*.obj";
constexpr const char* arrangementWildcard = "Discrete Element Textures (*.discrElem)|*.discrElem";
constexpr const char* volumeWildcard = "Solid Texture (*.vol)|*.vol";
constexpr const char* paintWildcard = "Surface Paint Elements (*.surfPntElem3D)|*.surfPntElem3D";
constexpr const char* constraintsWildcard = "Vertex Constraints (*.tens3DVertConst)|*.tens3DVertConst";
// Used by both the open row and the save row of the linear field, so both get 0 for the first
// format and 1 for the second.
constexpr const char* linearWildcard =
    "Linear Tensor Field (*.lintens3d)|*.lintens3d|Tetrahedron Field (*.tetfield)|*.tetfield";
constexpr const char* plyWildcard = "ply file (*.ply)|*.ply";

using D = CommandDialog;
using M = CommandMenu;

// In the order of the frame's command table.
const FrameCommand frameCommands[] = {
    {5006, D::none, nullptr, nullptr, M::top},
    {1011, D::open, nullptr, meshWildcard, M::open},
    {1083, D::open, nullptr, tetOpenWildcard, M::open},
    {1084, D::save, nullptr, tetSaveWildcard, M::save},
    {1012, D::none, nullptr, nullptr, M::none},
    {1013, D::open, nullptr, rosyWildcard, M::open},
    {2377, D::open, nullptr, linearWildcard, M::top},
    {1014, D::open, nullptr, viewWildcard, M::top},
    {11014, D::open, nullptr, viewWildcard, M::none},
    {1015, D::none, nullptr, nullptr, M::none},
    {1016, D::save, nullptr, rosyWildcard, M::save},
    {2376, D::save, nullptr, linearWildcard, M::top},
    {1017, D::save, nullptr, viewWildcard, M::top},
    {11017, D::save, nullptr, viewWildcard, M::none},
    {1067, D::save, nullptr, jvxWildcard, M::exportMenu},
    {1022, D::save, "Export Image", imageWildcard, M::top},
    {2370, D::save, "Export Veronese Image", imageWildcard, M::none},
    {4106, D::save, "Export Both Scene and Veronese", imageWildcard, M::none},
    {1101, D::open, nullptr, tens3dOpenWildcard, M::open},
    {1102, D::save, nullptr, tens3dSaveWildcard, M::save},
    {1065, D::none, nullptr, nullptr, M::top},
    {1122, D::open, nullptr, elem3dWildcard, M::open},
    {1123, D::save, nullptr, elem3dWildcard, M::save},
    {1124, D::open, nullptr, elem2dWildcard, M::open},
    {1125, D::save, nullptr, elem2dWildcard, M::save},
    {1145, D::save, nullptr, paintWildcard, M::save},
    {1146, D::open, nullptr, paintWildcard, M::open},
    {1126, D::save, "Export to format", exportWildcard, M::exportMenu},
    {1131, D::none, nullptr, nullptr, M::top},
    {1136, D::open, nullptr, arrangementWildcard, M::open},
    {1134, D::open, nullptr, objWildcard, M::open},
    {1143, D::open, nullptr, volumeWildcard, M::open},
    {1158, D::save, nullptr, constraintsWildcard, M::save},
    {1159, D::open, nullptr, constraintsWildcard, M::open},
    {4045, D::save, "Export to format", plyWildcard, M::exportMenu},
};

} // namespace

// A linear scan that returns the first row with the id, so the ids in the table must stay
// distinct; returns null when no row matches.
const FrameCommand* findFrameCommand(int id)
{
    for (const FrameCommand& command : frameCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// Together with frameCommandsEnd, this bounds the whole array, so iterating visits every row in
// the order written.
const FrameCommand* frameCommandsBegin()
{
    return std::begin(frameCommands);
}

const FrameCommand* frameCommandsEnd()
{
    return std::end(frameCommands);
}
