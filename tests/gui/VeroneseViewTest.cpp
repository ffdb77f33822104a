// The Veronese sphere view in the real frame: drawn while its pane is hidden (snapshots and view
// files), shown through the Window menu, picked with the right button, following the main view,
// drawing nothing at rest and turned by keys.
#include "CanvasInput.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "PanelClicks.h"
#include "ProgramHarness.h"
#include "support/ConsoleCapture.h"

#include <wx/aui/framemanager.h>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

constexpr int veronesePaneCommand = 2002;

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

class VeroneseView : public ProgramTest {
protected:
    VeroneseManifoldScene& view() { return *frame->veroneseCanvas->scene; }
    TensorField3D& field() { return *frame->canvas->scene->field; }

    CanvasImage veroneseImage() { return canvasImage(frame->veroneseCanvas); }

    void showPane()
    {
        command(veronesePaneCommand);
        // The pane narrows the main view, which draws at a moving view's detail and then in full.
        ASSERT_TRUE(pumpUntil(
            [this] { return frame->veroneseCanvas->framesShown() > 0 && frame->canvas->fullDetailShown(); }));
        for (int i = 0; i < 10; ++i)
            pump();
    }

    // The toolkit's events and idle work for this many rounds, as a program at rest gets them: a
    // count of rounds, not a time, so a loaded machine only makes the rest longer.
    void rest(int rounds)
    {
        for (int i = 0; i < rounds; ++i) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(VeroneseView, HiddenItNeverRedrawsYetSnapshotsAndViewFilesWork)
{
    ASSERT_TRUE(startProgram());
    wxVeroneseManifoldGLWindow* canvas = frame->veroneseCanvas;
    EXPECT_FALSE(frame->auiManager->GetPane("veronese").IsShown());
    EXPECT_EQ(canvas->GetId(), 1242);
    for (int i = 0; i < 50; ++i)
        pump();
    EXPECT_EQ(canvas->framesShown(), 0);
    // These checks are about the files: without the start-up curves' tubes each of the snapshots'
    // 64 jittered passes is quick under a software renderer.
    field().showNewDegenerateCurves = false;

    // 2370 with the pane hidden: drawn off screen, 512 × 512, the view's own size kept.
    commandWithFile(2370, folder.path("veronese.ppm"));
    EXPECT_EQ(fileDialogs.back().title, "Export Veronese Image");
    EXPECT_TRUE(view().drawsOffscreen());
    const std::string bytes = fileBytes(folder.path("veronese.ppm"));
    const std::string header = "P6\n512 512\n255\n";
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(bytes.size(), header.size() + 512u * 512u * 3u);
    // The median-eigenvector sphere is on at start: not the background everywhere.
    EXPECT_NE(bytes.find_first_not_of('\xff', header.size()), std::string::npos);
    // After set-up the viewport covers the canvas, and the snapshot leaves it so.
    int width = 0, height = 0;
    canvas->GetClientSize(&width, &height);
    EXPECT_EQ(view().viewportWidth, width);
    EXPECT_EQ(view().viewportHeight, height);

    // 4106 names both files by the file name's extension, never a folder's dot.
    // (The main view's 1024² snapshot is slow: one folder, the one whose dot could mislead.)
    for (const char* folderName : {"a.b"}) {
        std::filesystem::create_directory(folder.path(folderName));
        commandWithFile(4106, folder.path(std::string(folderName) + "/shot.png"));
        EXPECT_TRUE(std::filesystem::exists(folder.path(std::string(folderName) + "/shot_MS.png"))) << folderName;
        EXPECT_TRUE(std::filesystem::exists(folder.path(std::string(folderName) + "/shot_MES.png"))) << folderName;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path("a_MS.b")));

    // 11017 then 11014: the camera comes back to six decimals.
    view().rotateY(33.0f);
    view().zoomBy(0.1);
    view().pan(7, -3);
    const double zoom = view().zoom;
    const QuonMath::Vector3 translation = view().translation;
    float rotation[16];
    std::copy_n(view().rotation, 16, rotation);
    commandWithFile(11017, folder.path("veronese.trans"));
    view().resetView();
    commandWithFile(11014, folder.path("veronese.trans"));
    EXPECT_NEAR(view().zoom, zoom, 1e-6);
    EXPECT_NEAR(view().translation.x, translation.x, 1e-6);
    EXPECT_NEAR(view().translation.y, translation.y, 1e-6);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(view().rotation[i], rotation[i], 1e-6) << i;
    EXPECT_TRUE(frame->canvas->mouseEnabled);
}

TEST_F(VeroneseView, ShownItDrawsTheSphereAndPicksWithTheRightButton)
{
    ASSERT_TRUE(startProgram());
    showPane();
    wxVeroneseManifoldGLWindow* canvas = frame->veroneseCanvas;
    EXPECT_TRUE(canvas->IsShownOnScreen());
    EXPECT_FALSE(view().drawsOffscreen());
    const CanvasImage image = veroneseImage();
    ASSERT_GT(image.width, 0);
    image.save("veronese.png");
    EXPECT_GT(image.countOtherThan(0xffffff), image.width * image.height / 10);
    // The rest is about the sphere and the picks: without the start-up curves' tubes every idle
    // redraw is quick under a software renderer.
    field().showNewDegenerateCurves = false;

    // "Show Normal Map": the centre by the +z normal.
    const int before = canvas->framesShown();
    click(frame->visPanel->checkBox(2336), true);
    ASSERT_TRUE(pumpUntil([&] { return canvas->framesShown() > before; }));
    const CanvasImage normal = veroneseImage();
    const uint32_t centre = normal.at(normal.width / 2, normal.height / 2);
    EXPECT_LT(centre >> 16 & 0xff, 40u);
    EXPECT_LT(centre >> 8 & 0xff, 40u);
    EXPECT_GT(centre & 0xff, 150u);
    click(frame->visPanel->checkBox(2336), false);

    // A 400 × 400 view after resetView: the centre is (0, 0, 1); outside the silhouette the
    // previous points are logged again.
    view().resize(400, 400);
    view().resetView();
    field().pickFromModeSurface = false;
    {
        ConsoleCapture console;
        mouse(canvas, wxEVT_RIGHT_DOWN, 200, 200);
        mouse(canvas, wxEVT_RIGHT_UP, 200, 200);
        mouse(canvas, wxEVT_RIGHT_DOWN, 3, 3);
        // With "Enable pick from MS" off, a right drag picks only at the press.
        mouse(canvas, wxEVT_MOTION, 250, 200, Held::right);
        mouse(canvas, wxEVT_RIGHT_UP, 250, 200);
        const std::vector<std::string> lines = console.lines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "mid(0.00000,0.00000,1.00000)");
        EXPECT_EQ(lines[1].substr(0, 5), "-mid(");
        EXPECT_EQ(lines[1].substr(lines[1].size() - 10), ",-1.00000)");
        EXPECT_EQ(lines[2], lines[0]);
        EXPECT_EQ(lines[3], lines[1]);
    }
    // With it on, every motion of the drag picks again, and each pick maps the mid point and its
    // opposite into space; where the mid point has a real one, the region report follows.
    field().pickFromModeSurface = true;
    {
        ConsoleCapture console;
        mouse(canvas, wxEVT_RIGHT_DOWN, 200, 200);
        mouse(canvas, wxEVT_MOTION, 250, 200, Held::right);
        mouse(canvas, wxEVT_RIGHT_UP, 250, 200);
        const std::vector<std::string> lines = console.lines();
        std::vector<std::string> mids;
        for (const std::string& line : lines)
            if (line.rfind("mid(", 0) == 0)
                mids.push_back(line);
        ASSERT_EQ(mids.size(), 2u);
        EXPECT_NE(mids[1], mids[0]);
        EXPECT_GT(field().pickedMid.x, 0.1);
        const QuonMath::Vector3 mid = field().pickedMid * (1.0 / field().pickedMid.length());
        QuonMath::Vector3 point, opposite;
        bool noRealPoint = false;
        field().mapSpherePointToSpace(field().modeValue, point, nullptr, &noRealPoint, mid);
        field().mapSpherePointToSpace(field().modeValue, opposite, nullptr, nullptr, mid * -1.0);
        EXPECT_EQ(field().midPointState, noRealPoint ? -1 : 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(field().pickedPoint[k], point[k]);
            EXPECT_DOUBLE_EQ(field().pickedOppositePoint[k], opposite[k]);
        }
        EXPECT_EQ(lines.back().rfind("oppo mid is", 0) == 0, !noRealPoint) << lines.back();
    }

    // Key steps start at the centre: 450 in a 901-wide view, then D turns by 20 pixels.
    view().resize(901, 500);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'D';
    canvas->GetEventHandler()->ProcessEvent(key);
    EXPECT_FLOAT_EQ(view().lastPointerNdc[0], (2.0f * 470 - 901) / 901);
    EXPECT_FLOAT_EQ(view().lastPointerNdc[1], 0.0f);

    // Hidden again, it draws nothing on idle, whatever changes.
    frame->auiManager->GetPane("veronese").Hide();
    frame->auiManager->Update();
    pumpUntil([&] { return !canvas->IsShownOnScreen(); });
    for (int i = 0; i < 5; ++i)
        pump();
    const int hidden = canvas->framesShown();
    frame->canvas->scene->redraw();
    for (int i = 0; i < 50; ++i)
        pump();
    EXPECT_EQ(canvas->framesShown(), hidden);
}

TEST_F(VeroneseView, AtRestItDrawsNothingAndEachChangeRedrawsIt)
{
    ASSERT_TRUE(startProgram());
    showPane();
    wxVeroneseManifoldGLWindow* canvas = frame->veroneseCanvas;
    const int mainFrames = frame->canvas->framesShown();
    // Shown, with no input: idle rounds come and go, and neither view draws a frame (each used to
    // redraw on every idle round, a core busy for a view at rest).
    int frames = canvas->framesShown();
    rest(200);
    EXPECT_EQ(canvas->framesShown(), frames);
    EXPECT_EQ(frame->canvas->framesShown(), mainFrames);

    // A change from a pane, a change of the camera of the main view and of its own: each redraws
    // the view, then it rests again. Each first on a magenta back buffer, which only a new frame
    // replaces.
    const auto markBuffer = [&] {
        ASSERT_TRUE(canvas->makeContextCurrent());
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"axes", [&] { click(frame->visPanel->checkBox(1235), true); }},
        {"main view zoom", [&] { wheel(frame->canvas, 300, 250, 120); }},
        {"own zoom", [&] { wheel(canvas, 100, 100, -120); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        markBuffer();
        frames = canvas->framesShown();
        change();
        ASSERT_TRUE(pumpUntil([&] { return canvas->framesShown() > frames; }));
        const CanvasImage drawn = veroneseImage();
        EXPECT_GT(drawn.countOtherThan(0xff00ff), drawn.width * drawn.height / 2);
        // A frame of the main view the toolkit paints late follows as one more; then it rests.
        rest(60);
        const int after = canvas->framesShown();
        rest(100);
        EXPECT_EQ(canvas->framesShown(), after);
    }
}

TEST_F(VeroneseView, ALeftDragInTheMainViewRendersTheVeroneseViewAtOnce)
{
    ASSERT_TRUE(startProgram());
    showPane();
    // Paint the Veronese back buffer magenta; only a new frame replaces it.
    ASSERT_TRUE(frame->veroneseCanvas->makeContextCurrent());
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const CanvasImage marked = veroneseImage();
    ASSERT_EQ(marked.countOtherThan(0xff00ff), 0);

    wxQuonGLWindow* main = frame->canvas;
    mouse(main, wxEVT_LEFT_DOWN, 300, 250);
    mouse(main, wxEVT_MOTION, 330, 260, Held::left);
    const CanvasImage followed = veroneseImage();
    EXPECT_GT(followed.countOtherThan(0xff00ff), followed.width * followed.height / 2);
    mouse(main, wxEVT_LEFT_UP, 330, 260);
}

TEST_F(VeroneseView, WhileThePickedPointsPlaneIsShownABlueSphereMarksItsNormal)
{
    ASSERT_TRUE(startProgram());
    showPane();
    field().showNewDegenerateCurves = false;
    wxVeroneseManifoldGLWindow* canvas = frame->veroneseCanvas;
    wxLinearTensFldParamterAndGlyphsPanel& panel = *frame->fieldDesignPanel;
    TensorField3D& f = field();
    DegeneratePoint point;
    point.uniqueEigenvector = QuonMath::Vector3(0.48, 0.36, 0.8);
    point.type = 1;
    f.setPickedDegeneratePoint(f.linCoeffs, &point, nullptr);
    f.updatePickedCurvePlane(f.linCoeffs);
    ASSERT_NEAR((f.planeNormal - point.uniqueEigenvector).length(), 0.0, 1e-12);
    // Where the normal is drawn (image pixels, bottom row 0), and how wide a marker is there.
    auto imageOf = [&](const QuonMath::Vector3& p) {
        const Eigen::Vector4d clip =
            view().projectionMatrix() * view().modelViewMatrix() * Eigen::Vector4d(p.x, p.y, p.z, 1);
        return std::array<double, 2>{view().viewportOffsetX + (clip.x() / clip.w() + 1) * 0.5 * view().viewportWidth,
                                     view().viewportOffsetY + (clip.y() / clip.w() + 1) * 0.5 * view().viewportHeight};
    };
    const auto at = imageOf(f.planeNormal);
    const double radius = std::hypot(imageOf(f.planeNormal + QuonMath::Vector3(0.05, 0, 0))[0] - at[0],
                                     imageOf(f.planeNormal + QuonMath::Vector3(0.05, 0, 0))[1] - at[1]);
    ASSERT_GT(radius, 3.0);
    auto shown = [&](bool plane, bool lic) {
        const int frames = canvas->framesShown();
        click(panel.showPickedCurvePlaneBox, plane);
        click(panel.showPickedCurvePlaneLicBox, lic);
        EXPECT_TRUE(pumpUntil([&] { return canvas->framesShown() > frames; }));
        return veroneseImage();
    };
    // The convolution's display alone shows no plane and draws no marker; the plane's display draws
    // it, with or without the convolution.
    const CanvasImage bare = shown(false, true);
    const CanvasImage marked = shown(true, false);
    marked.save("veronese-plane-normal.png");
    EXPECT_EQ(shown(true, true).differingPixels(marked), 0);
    // The frame differs only around the normal's image, where it is blue.
    long blue = 0, inner = 0;
    for (int y = 0; y < marked.height; ++y)
        for (int x = 0; x < marked.width; ++x) {
            const double d = std::hypot(x - at[0], y - at[1]);
            if (marked.at(x, y) != bare.at(x, y)) {
                EXPECT_LE(d, 1.2 * radius) << x << ", " << y;
            }
            if (d > 0.7 * radius)
                continue;
            const uint32_t p = marked.at(x, y);
            const int r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
            ++inner;
            blue += b > r + 80 && b > g + 80;
        }
    EXPECT_GT(blue, 0.8 * inner);
}

// The arrows pan by 20 pixels (0.005 × zoom each), Shift, Control and Alt follow down and up in
// the scene, and a key the view does not use goes on to the frame.
TEST_F(VeroneseView, ArrowsPanModifiersFollowAndOtherKeysGoOn)
{
    ASSERT_TRUE(startProgram());
    wxVeroneseManifoldGLWindow* canvas = frame->veroneseCanvas;
    field().showNewDegenerateCurves = false;
    // Set up first: the set-up places the camera.
    ASSERT_TRUE(view().makeCurrent());
    const double step = 20 * 0.005 * view().zoom;
    const struct {
        int code;
        double dx, dy;
    } arrows[] = {{WXK_LEFT, step, 0}, {WXK_UP, 0, -step}, {WXK_RIGHT, -step, 0}, {WXK_DOWN, 0, step}};
    for (const auto& a : arrows) {
        const QuonMath::Vector3 before = view().translation;
        key(canvas, a.code);
        // The step is a single-precision constant.
        EXPECT_NEAR(view().translation.x - before.x, a.dx, 1e-8) << a.code;
        EXPECT_NEAR(view().translation.y - before.y, a.dy, 1e-8) << a.code;
    }
    const struct {
        int code;
        bool VeroneseManifoldScene::*flag;
    } modifiers[] = {{WXK_SHIFT, &VeroneseManifoldScene::shiftDown},
                     {WXK_ALT, &VeroneseManifoldScene::altDown},
                     {WXK_CONTROL, &VeroneseManifoldScene::controlDown}};
    for (const auto& m : modifiers) {
        key(canvas, m.code);
        EXPECT_TRUE(view().*m.flag) << m.code;
        key(canvas, m.code, wxEVT_KEY_UP);
        EXPECT_FALSE(view().*m.flag) << m.code;
    }
    wxKeyEvent unlisted(wxEVT_KEY_DOWN);
    unlisted.m_keyCode = 'X';
    const QuonMath::Vector3 before = view().translation;
    send(canvas, unlisted);
    EXPECT_TRUE(unlisted.GetSkipped());
    EXPECT_EQ(view().translation.x, before.x);
    EXPECT_EQ(view().translation.y, before.y);
}
