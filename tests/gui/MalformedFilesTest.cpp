// Every command of the File menu that opens a file, given a malformed file of its type (cut
// short, announcing huge counts, holding words where numbers belong, indices past an int, a mesh
// of flat tetrahedra, elements the view cannot draw or the panes show): one console line, which the
// status bar shows in place of what it said before, the mesh, the fields and the view as they were,
// and the program goes on painting.

#include "gui/ProgramHarness.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/FrameCommands.h"
#include "gui/console/ConsoleLog.h"
#include "support/ConsoleCapture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct MalformedFile {
    int command;
    const char* name;
    std::string text;
    // A file the first names, written beside it, or none.
    const char* companionName = nullptr;
    std::string companionText = std::string();
};

template <class Values>
std::string bytesOf(const Values& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(values[0]));
}

// What a refused file must leave as it was.
struct ModelState {
    const TetMesh* mesh;
    const TensorField3D* field;
    std::string positions;
    size_t tets;
    std::string tensors;
    QuonMath::LinearCoefficients coefficients;
    size_t curveElements, pointElements, surfaceElements, regionElements;
    std::string surfaceValues;
    double zoom;
    std::string rotation;

    explicit ModelState(const Scene& scene)
        : mesh(scene.tetMesh.get()), field(scene.field.get()), tets(scene.tetMesh->tets.size()),
          tensors(bytesOf(scene.field->vertexTensors.values)), coefficients(scene.field->linCoeffs),
          curveElements(scene.field->curveElements.size()), pointElements(scene.field->pointElements.size()),
          surfaceElements(scene.surfaceField->elements.size()), regionElements(scene.surfaceField->regionElems.size()),
          surfaceValues(bytesOf(scene.surfaceField->vertexValue.values)), zoom(scene.zoom),
          rotation(reinterpret_cast<const char*>(scene.rotation), sizeof scene.rotation)
    {
        std::vector<QuonMath::Vector3> p;
        for (const TetVert* v : scene.tetMesh->vertices)
            p.push_back(v->position);
        positions = bytesOf(p);
    }

    bool operator==(const ModelState& o) const
    {
        return mesh == o.mesh && field == o.field && positions == o.positions && tets == o.tets &&
               tensors == o.tensors && coefficients == o.coefficients && curveElements == o.curveElements &&
               pointElements == o.pointElements && surfaceElements == o.surfaceElements &&
               regionElements == o.regionElements && surfaceValues == o.surfaceValues && zoom == o.zoom &&
               rotation == o.rotation;
    }
};

// A ".vol" header of 4096 bytes announcing an RGB byte volume of the given edge.
std::string volHeader(int edge)
{
    std::string header(4096, '\0');
    std::memcpy(header.data(), "VOLU", 4);
    const auto put = [&header](size_t at, int value) {
        for (int b = 0; b < 4; ++b)
            header[at + b] = static_cast<char>((value >> (8 * b)) & 0xff);
    };
    put(4, 4);
    put(268, edge);
    put(272, 3);
    put(276, 1);
    return header;
}

const std::string identityView = "0\n1\n0 0 0\n0 0\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";

std::vector<MalformedFile> malformedFiles()
{
    std::string hugeRotation = identityView;
    hugeRotation.replace(hugeRotation.find("1 0 0 0"), 1, "4e38");
    const std::string rows = "1 2 3 4 5\n1 2 3 4 5\n1 2 3 4 5\n";
    return {
        {1011, "cut.off", "OFF\n4 2 0\n0 0 0\n1 0 0\n"},
        {1011, "huge.off", "OFF\n2147483647 2147483647 0\n0 0 0\n"},
        {1011, "huge.ply",
         "ply\nformat ascii 1.0\nelement vertex 2000000000\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n"},
        {1011, "words.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 three\nf 1 2 4\n"},
        {1011, "index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 4294967299\nf 1 2 4\n"},
        {1011, "words.off", "OFF\n4 1 0\n0 0 0\n1 0 0\n0 one 0\n0 0 1\n3 0 1 2\n"},
        {1083, "cut.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nt 1 2 3 4\n"},
        {1083, "words.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 1 2 three 4\n"},
        {1083, "flat.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0.5 0.5 0\nt 1 2 5 3\nt 2 4 3 5\n"},
        {1083, "huge.ele", "2147483647 4 0\n0 0 1 2 3\n", "huge.node", "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n"},
        // A surface given to the tetrahedral mesh command, which reads it as a ".tetobj".
        {1083, "surface.ply",
         "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 4\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
         "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n"},
        // A bent quad (fanned around its centre) and the two triangles it is cut into: the two
        // sides lie on one another.
        {1011, "doubled.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0.0004\nv 0 1 0\nf 1 2 3 4\nf 1 2 3\nf 1 3 4\n"},
        {1013, "huge.rosy", "2147483647 2\n0 0 1\n"},
        {1013, "words.rosy", "1 2\n0 0 one\n"},
        {2377, "cut.lintens3d", rows},
        {2377, "words.lintens3d", rows + "1 2 three 4 5\n"},
        {2377, "cut.tetfield", "corners\n0 0 0\n1 0 0\n"},
        {1014, "cut.trans", "0\n1\n"},
        {1014, "huge.trans", hugeRotation},
        {1014, "words.trans", "zero\n1\n0 0 0\n0 0\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n"},
        {1101, "huge.tens3d", "2147483647\n0 0 0 0 0 0\n"},
        {1101, "words.tens3d", "1\n0 0 0 a 0 0\n"},
        {1122, "huge.tensElem3d", "numTets=6\nelems(2147483647)={\n"},
        {1122, "words.tensElem3d", "numTets=6\nelems(1)={\n[\nsingType=two\n"},
        {1122, "lp.tensElem3d",
         "numTets=6\nelems(1)={\n[\nsingType=0\nlpFactor=1e30\ninfluenceDist=0.1\nconstraintRotAboutCurve=0\ncurve=["
         "\n"},
        {1124, "huge.tensElem2d", "2147483647\n3 0.5 0 1\n"},
        {1124, "words.tensElem2d", "1\n3 half 0 1\n"},
        {1124, "type.tensElem2d", "1\n3 0.5 0 2147483647\n"},
        {1146, "huge.surfPntElem3D", "400000000 12\n0 0 0 0 0 0\n"},
        {1146, "words.surfPntElem3D", "1 12\n0 0 0 0 0 1 0 <0 x> <1 0>\n"},
        {1146, "width.surfPntElem3D", "1 12\n1e30 0 0 0 0 1 0 <0.1 0.05> <0.6 0.8>\n"},
        {1136, "cut.discrElem", "Types: 2\nType 0 : geom a.obj tex a.ppm\n"},
        {1136, "huge.discrElem", "Types: 2147483647\n"},
        {1134, "far.obj", "v 0 0 0\nv 1e9 0 0\nl 1 2\n"},
        {1134, "words.obj", "v 0 0 0\nv 1 0 0\nl 1 two\n"},
        {1143, "cut.vol", volHeader(16) + std::string(100, '\x7f')},
        {1143, "huge.vol", volHeader(1 << 30)},
        {1159, "huge.tens3DVertConst", "2147483647\nTETMESH: 0\n0 0 0 0 0 0\n"},
        {1159, "words.tens3DVertConst", "1\nTETMESH: 0\nv 0 0 0 0 0\n"},
    };
}

} // namespace

using MalformedFiles = ProgramTest;

TEST_F(MalformedFiles, EveryOpenCommandRefusesItsFileInOneLineAndChangesNothing)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    // Every command's tail repaints: the mesh without the start-up curves' tubes is quick, and
    // shows in the last frame that the mesh is still the one shown.
    scene.field->showNewDegenerateCurves = false;
    scene.tetMesh->showTets = true;
    scene.tetMesh->updateVisibility();
    const std::vector<MalformedFile> files = malformedFiles();

    // Each command of the File menu that opens a file has its cases.
    std::set<int> covered;
    for (const MalformedFile& f : files)
        covered.insert(f.command);
    for (const FrameCommand* c = frameCommandsBegin(); c != frameCommandsEnd(); ++c) {
        if (c->dialog == CommandDialog::open && c->menu != CommandMenu::none) {
            EXPECT_EQ(covered.count(c->id), 1u) << c->id;
        }
    }

    for (const MalformedFile& f : files) {
        SCOPED_TRACE(std::to_string(f.command) + " " + f.name);
        const std::string path = folder.write(f.name, f.text);
        if (f.companionName)
            folder.write(f.companionName, f.companionText);
        const ModelState before(scene);
        const int frames = frame->canvas->framesShown();
        // What an earlier command said, which a refusal must not leave standing.
        frame->SetStatusText("Loaded good.trans", 0);
        ConsoleCapture console;
        commandWithFile(f.command, path);
        ASSERT_EQ(console.lines().size(), 1u) << console.text();
        // The ".vol" header messages are the GL library's own fixed texts, which the status bar
        // shows as they are.
        const bool named = !std::strstr(f.name, ".vol");
        if (named) {
            EXPECT_TRUE(console.contains(f.name)) << console.text();
        }
        // The line's reason: after the file's path and the line number that may follow it, or,
        // where it names no file, without the words that mark it an error.
        std::string reason = console.lines()[0];
        if (const size_t at = reason.find(path); at != std::string::npos) {
            reason.erase(0, at + path.size());
            reason.erase(0, reason.find_first_not_of(",: "));
            if (reason.rfind("line ", 0) == 0)
                reason.erase(0, reason.find(": ") + 2);
        }
        for (const std::string& prefix :
             {std::string("ERROR [") + consoleErrorTag + "]: ", std::string("ERROR: "), std::string("Error: ")})
            if (reason.rfind(prefix, 0) == 0)
                reason = reason.substr(prefix.size());
        // The status bar says the reason first and names the file once, by its name.
        const std::string status = frame->GetStatusBar()->GetStatusText(0).ToStdString();
        // A ".vol" line names no file; the status bar adds its name after the reason.
        EXPECT_EQ(status.substr(1, reason.size() - 1), reason.substr(1)) << status;
        EXPECT_EQ(std::tolower(status[0]), std::tolower(reason[0])) << status;
        EXPECT_NE(status.find(f.name), std::string::npos) << status;
        EXPECT_EQ(status.find(f.name), status.rfind(f.name)) << status;
        EXPECT_EQ(status.find(folder.path("")), std::string::npos) << status;
        EXPECT_TRUE(ModelState(scene) == before);
        EXPECT_TRUE(dialogs.titles.empty());
        // Still running: the command's tail painted a frame.
        EXPECT_GT(frame->canvas->framesShown(), frames);
    }
    CanvasImage image = canvasImage();
    EXPECT_GT(image.countOtherThan(background), 0);
    image.save("malformed-files.png");
}
