#include "gui/CanvasInput.h"
#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/BoundSurfSingularity.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/TriMeshFixtures.h"
#include "ShapeObjects/Vertex.h"
#include "gui/wxDegenerateCurveVisPanel.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxVisPanel.h"
#include "support/ConsoleCapture.h"

#include <GL/glu.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

int red(uint32_t p)
{
    return p >> 16 & 0xff;
}
int green(uint32_t p)
{
    return p >> 8 & 0xff;
}
int blue(uint32_t p)
{
    return p & 0xff;
}

// A square window of the image, by its centre and half side.
struct Window {
    int cx, cy, half;
};

// Mean absolute difference of neighbouring luminances: about 0 on flat shading.
double localContrast(const CanvasImage& image, const Window& w)
{
    auto lum = [&](int x, int y) {
        const uint32_t p = image.at(x, y);
        return (red(p) + green(p) + blue(p)) / 3.0;
    };
    double sum = 0.0;
    int n = 0;
    for (int y = w.cy - w.half; y < w.cy + w.half; ++y)
        for (int x = w.cx - w.half; x < w.cx + w.half; ++x, ++n)
            sum += std::abs(lum(x + 1, y) - lum(x, y)) + std::abs(lum(x, y + 1) - lum(x, y));
    return sum / n;
}

// Mean coherence (λ1 − λ2)/(λ1 + λ2) of the luminance gradients' structure tensor over 12-pixel
// blocks: near 0 for isotropic noise, toward 1 for streaks of one direction.
double meanCoherence(const CanvasImage& image, const Window& w)
{
    auto lum = [&](int x, int y) {
        const uint32_t p = image.at(x, y);
        return (red(p) + green(p) + blue(p)) / 3.0;
    };
    constexpr int block = 12;
    double total = 0.0;
    int blocks = 0;
    for (int by = w.cy - w.half; by + block <= w.cy + w.half; by += block)
        for (int bx = w.cx - w.half; bx + block <= w.cx + w.half; bx += block) {
            double xx = 0, yy = 0, xy = 0;
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x) {
                    const double gx = lum(x + 1, y) - lum(x - 1, y), gy = lum(x, y + 1) - lum(x, y - 1);
                    xx += gx * gx;
                    yy += gy * gy;
                    xy += gx * gy;
                }
            const double root = std::sqrt((xx - yy) * (xx - yy) + 4 * xy * xy);
            if (xx + yy > 0) {
                total += root / (xx + yy);
                ++blocks;
            }
        }
    return blocks ? total / blocks : 0.0;
}

} // namespace

class LicViews : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(startProgram());
        command(2004);
    }

    Scene& scene() { return *frame->canvas->scene; }
    TensorField3D& field() { return *scene().field; }
    wxCheckBox* visBox(int id) { return frame->visPanel->checkBox(id); }
    wxCheckBox* curveBox(int id)
    {
        return dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(id, frame->degenerateCurvePanel));
    }

    // Where the main view shows a point of the model (canvas image pixels, bottom row 0) and its
    // window depth.
    std::array<double, 3> project(const QuonMath::Vector3& p)
    {
        EXPECT_TRUE(frame->canvas->makeContextCurrent());
        GLdouble modelView[16], projection[16], window[3];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(p.x, p.y, p.z, modelView, projection, viewport, &window[0], &window[1], &window[2]);
        return {window[0], window[1], window[2]};
    }

    CanvasImage nextFrame()
    {
        const int shown = frame->canvas->framesShown();
        scene().redraw();
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
        return canvasImage();
    }

    // The centre of the view, well inside the boundary sphere's silhouette.
    Window centre(const CanvasImage& image) const { return {image.width / 2, image.height / 2, 60}; }
};

TEST_F(LicViews, NibfvShowsTheSurfaceFieldAsAConvolutionTextureWithItsSingularities)
{
    click(visBox(1098), false);
    const CanvasImage shaded = nextFrame();
    choose(frame->visPanel->viewModeBox, "NIBFV");
    ASSERT_EQ(scene().viewMode, 1);
    const CanvasImage lic = nextFrame();
    lic.save("nibfv.png");
    const Window inside = centre(lic);
    EXPECT_GT(lic.differingPixels(shaded), 100000);
    EXPECT_GT(localContrast(lic, inside), 20.0);
    EXPECT_GT(meanCoherence(lic, inside), 0.45);

    // The singularity display: a yellow (positive index) or cyan sphere over every singularity
    // on the visible side.
    click(curveBox(1115), true);
    ASSERT_TRUE(scene().surfaceField->showSingularities);
    const CanvasImage marked = nextFrame();
    marked.save("nibfv-singularities.png");
    int visible = 0;
    for (const BoundSurfSingularity* s : scene().surfaceField->singularities) {
        const auto w = project(s->position);
        const int x = static_cast<int>(w[0]), y = static_cast<int>(w[1]);
        // Only singularities on the near half of the sphere face the camera.
        if (project(QuonMath::Vector3())[2] < w[2])
            continue;
        ++visible;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const uint32_t p = marked.at(x + dx, y + dy);
                const bool yellow = s->index > 0 && blue(p) < red(p) / 2 && std::abs(red(p) - green(p)) < 40;
                const bool cyan = s->index < 0 && red(p) < green(p) / 2 && std::abs(green(p) - blue(p)) < 40;
                EXPECT_TRUE(yellow || cyan) << std::hex << p << " index " << s->index;
            }
    }
    EXPECT_GT(visible, 0);

    // Grey noise: every pixel inside is grey.
    click(curveBox(1115), false);
    click(visBox(1133), false);
    ASSERT_FALSE(scene().painter->coloredLicNoise);
    const CanvasImage grey = nextFrame();
    grey.save("nibfv-grey.png");
    for (int y = inside.cy - inside.half; y < inside.cy + inside.half; ++y)
        for (int x = inside.cx - inside.half; x < inside.cx + inside.half; ++x) {
            const uint32_t p = grey.at(x, y);
            ASSERT_TRUE(red(p) == green(p) && green(p) == blue(p)) << std::hex << p << " at " << x << ", " << y;
        }
    EXPECT_GT(localContrast(grey, inside), 20.0);
}

TEST_F(LicViews, TheSphereAtInfinityReplacesTheTetrahedra)
{
    click(curveBox(2371), false);
    field().showInfiniteSphereXyz = true;
    const CanvasImage sphereAlone = nextFrame();
    sphereAlone.save("infinite-sphere.png");
    EXPECT_GT(sphereAlone.countOtherThan(background), 100000);
    const uint32_t middle = sphereAlone.at(sphereAlone.width / 2, sphereAlone.height / 2);
    EXPECT_NE(red(middle) == green(middle) && green(middle) == blue(middle), true) << std::hex << middle;

    click(visBox(1098), true);
    ASSERT_TRUE(scene().tetMesh->showTets);
    EXPECT_EQ(nextFrame().differingPixels(sphereAlone), 0);
    field().showInfiniteSphereXyz = false;
    EXPECT_GT(nextFrame().differingPixels(sphereAlone), 10000);
}

TEST_F(LicViews, ThePickedSliceDisksShowTheirConvolutionUnderTheirTransforms)
{
    click(curveBox(2371), false);
    TensorField3D& f = field();
    f.planeDirections.init(f.slicePlaneMesh->vertices, QuonMath::Vector2(1, 0));
    f.oppositePlaneDirections.init(f.slicePlaneMesh->vertices, QuonMath::Vector2(0, 1));
    // Half size, centred at x = 0.5 and, for the opposite disk, at x = −0.5.
    f.planeMatrix = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0, 0, 1};
    f.oppositePlaneMatrix = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, 0, 0, 1};
    f.showOppositePicked = true;
    f.modeValue = 0.5;
    scene().showPickedPointsOnIbfvPlane = true;
    f.midPointState = -1;
    EXPECT_EQ(nextFrame().countOtherThan(background), 0);

    f.midPointState = 0;
    const CanvasImage disks = nextFrame();
    disks.save("slice-disks.png");
    // Every drawn pixel lies on one of the two disks, and both are covered.
    const double radius = 0.5 * 0.833333;
    for (const double cx : {0.5, -0.5}) {
        const auto c = project(QuonMath::Vector3(cx, 0, 0));
        double reach = 0.0;
        for (int k = 0; k < 6; ++k) {
            const double a = k * M_PI / 3;
            const auto p = project(QuonMath::Vector3(cx + radius * std::cos(a), radius * std::sin(a), 0));
            reach = std::max(reach, std::hypot(p[0] - c[0], p[1] - c[1]));
        }
        long inside = 0, drawn = 0;
        for (int y = 0; y < disks.height; ++y)
            for (int x = 0; x < disks.width; ++x) {
                const bool near = std::hypot(x - c[0], y - c[1]) <= reach + 2;
                const bool onThisSide = (x - project(QuonMath::Vector3())[0]) * cx > 0;
                if (!onThisSide)
                    continue;
                inside += near;
                if (disks.at(x, y) != background) {
                    ++drawn;
                    EXPECT_TRUE(near) << x << ", " << y;
                }
            }
        EXPECT_GT(drawn, inside / 2) << cx;
        EXPECT_GT(localContrast(disks, {static_cast<int>(c[0]), static_cast<int>(c[1]), 20}), 20.0) << cx;
    }

    // A mode value of 0 leaves the opposite disk out.
    f.modeValue = 0.0;
    const CanvasImage one = nextFrame();
    const auto left = project(QuonMath::Vector3(-0.5, 0, 0));
    EXPECT_EQ(one.at(static_cast<int>(left[0]), static_cast<int>(left[1])), background);
}

TEST_F(LicViews, ThePickedDegeneratePointsPlaneIsShownByItsSwitchAndMovedByItsSlider)
{
    click(curveBox(2371), false);
    TensorField3D& f = field();
    wxLinearTensFldParamterAndGlyphsPanel& panel = *frame->fieldDesignPanel;
    const CanvasImage empty = nextFrame();
    ASSERT_EQ(empty.countOtherThan(background), 0);

    // Without a picked point both switches are refused, saying why.
    {
        ConsoleCapture console;
        click(panel.showPickedCurvePlaneBox, true);
        click(panel.showPickedCurvePlaneLicBox, true);
        EXPECT_EQ(f.slicePlaneEnabled, 0);
        EXPECT_FALSE(f.showPickedCurvePlaneLic);
        EXPECT_FALSE(panel.showPickedCurvePlaneBox->GetValue());
        EXPECT_FALSE(panel.showPickedCurvePlaneLicBox->GetValue());
        EXPECT_TRUE(console.contains(wxLinearTensFldParamterAndGlyphsPanel::pickFirstMessage));
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), wxLinearTensFldParamterAndGlyphsPanel::pickFirstMessage);
    }

    // A point picked at the centre, its distinct eigenvector tilted toward x. "Show Picked Curve
    // Plane" alone drew nothing: it shows the plane as a plain disk around the point, and with
    // "Show Picked Curve Plane LIC" its convolution; the convolution's switch alone shows nothing.
    DegeneratePoint point;
    point.uniqueEigenvector = QuonMath::Vector3(0.6, 0.0, 0.8);
    point.type = 1;
    f.setPickedDegeneratePoint(f.linCoeffs, &point, nullptr);
    f.updatePickedCurvePlane(f.linCoeffs);
    click(panel.showPickedCurvePlaneLicBox, true);
    EXPECT_TRUE(f.showPickedCurvePlaneLic);
    EXPECT_EQ(nextFrame().countOtherThan(background), 0);
    click(panel.showPickedCurvePlaneLicBox, false);
    // The disk (circumradius 5/6, tilted) lies within 5/6 of the point on the screen and covers
    // much of the circle of its inradius across the tilt.
    const auto centre = project(QuonMath::Vector3());
    const double unit = std::hypot(project(QuonMath::Vector3(1, 0, 0))[0] - centre[0],
                                   project(QuonMath::Vector3(1, 0, 0))[1] - centre[1]);
    auto expectDiskAroundThePoint = [&](const CanvasImage& image) {
        long drawn = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.at(x, y) != background) {
                    ++drawn;
                    EXPECT_LE(std::hypot(x - centre[0], y - centre[1]), 0.834 * unit + 2) << x << ", " << y;
                }
        EXPECT_GT(drawn, static_cast<long>(0.5 * 0.6 * M_PI * std::pow(0.72 * unit, 2)));
    };
    const Window middle{static_cast<int>(centre[0]), static_cast<int>(centre[1]), 20};

    click(panel.showPickedCurvePlaneBox, true);
    EXPECT_EQ(f.slicePlaneEnabled, 1);
    const CanvasImage disk = nextFrame();
    disk.save("picked-curve-plane-disk.png");
    expectDiskAroundThePoint(disk);
    // Plain: shaded smoothly, no streaks.
    EXPECT_LT(localContrast(disk, middle), 5.0);

    click(panel.showPickedCurvePlaneLicBox, true);
    const CanvasImage plane = nextFrame();
    plane.save("picked-curve-plane.png");
    expectDiskAroundThePoint(plane);
    EXPECT_GT(localContrast(plane, middle), 20.0);

    // Three quarters along the slider put the plane half a unit along the eigenvector: the drawn
    // disk's centre follows the point's image there.
    slide(panel.curvePlaneOffsetSlider, 750000);
    EXPECT_DOUBLE_EQ(f.planeOffset, 0.5);
    const auto& m = f.curvePlaneMatrix;
    EXPECT_NEAR((QuonMath::Vector3(m[12], m[13], m[14]) - point.uniqueEigenvector * 0.5).length(), 0.0, 1e-6);
    const CanvasImage moved = nextFrame();
    moved.save("picked-curve-plane-offset.png");
    auto meanOfDrawn = [](const CanvasImage& image) {
        double sx = 0.0, sy = 0.0;
        long n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.at(x, y) != background) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        return n ? std::array<double, 2>{sx / n, sy / n} : std::array<double, 2>{0.0, 0.0};
    };
    const auto shifted = project(point.uniqueEigenvector * 0.5);
    const auto before = meanOfDrawn(plane), after = meanOfDrawn(moved);
    EXPECT_NEAR(after[0] - before[0], shifted[0] - centre[0], 0.05 * unit);
    EXPECT_NEAR(after[1] - before[1], shifted[1] - centre[1], 0.05 * unit);
    EXPECT_GT(std::hypot(after[0] - before[0], after[1] - before[1]), 0.1 * unit);

    // "Detect Field Topology" lets the point go and turns both displays off; the panel shows it.
    click(wxWindow::FindWindowById(wxDegenerateCurveVisPanel::detectTopologyId, frame->degenerateCurvePanel));
    EXPECT_EQ(f.pickedDegeneratePoint, nullptr);
    EXPECT_EQ(f.planeOffset, 0.0);
    EXPECT_FALSE(panel.showPickedCurvePlaneBox->GetValue());
    EXPECT_FALSE(panel.showPickedCurvePlaneLicBox->GetValue());
    EXPECT_EQ(panel.curvePlaneOffsetSlider->GetValue(), 500000);
    click(curveBox(2371), false);
    EXPECT_EQ(nextFrame().countOtherThan(background), 0);
}

TEST_F(LicViews, WhileThePickedPointsPlaneIsShownTheLeftDragTurnsTheCutPlanesAndElseTheView)
{
    click(curveBox(2371), false);
    TensorField3D& f = field();
    Scene& s = scene();
    wxLinearTensFldParamterAndGlyphsPanel& panel = *frame->fieldDesignPanel;
    // The plane lies across z; the mid point's plane lies across y through a point beside it.
    DegeneratePoint point;
    point.uniqueEigenvector = QuonMath::Vector3(0, 0, 1);
    point.type = 1;
    f.setPickedDegeneratePoint(f.linCoeffs, &point, nullptr);
    f.updatePickedCurvePlane(f.linCoeffs);
    f.pickedPoint = QuonMath::Vector3(0.3, 0.2, 0.1);
    f.pickedMid = QuonMath::Vector3(0, 1, 0);
    click(panel.showPickedCurvePlaneBox, true);
    click(panel.showPickedCurvePlaneLicBox, true);
    // A view turned about its vertical: the drag's turn differs in model space.
    s.rotateY(40.0f);
    const CanvasImage first = nextFrame();
    ASSERT_GT(first.countOtherThan(background), 1000);

    auto viewRotation = [&] { return std::vector<float>(s.rotation, s.rotation + 16); };
    auto drag = [&] {
        const int cx = s.windowWidth / 2, cy = s.windowHeight / 2;
        mouse(frame->canvas, wxEVT_LEFT_DOWN, cx, cy);
        for (int k = 1; k <= 10; ++k)
            mouse(frame->canvas, wxEVT_MOTION, cx + 25 * k, cy - 8 * k, Held::left);
        mouse(frame->canvas, wxEVT_LEFT_UP, cx + 250, cy - 80);
    };
    const std::vector<float> view = viewRotation();
    {
        ConsoleCapture console;
        drag();
        EXPECT_TRUE(console.contains("plane Normal:"));
    }
    EXPECT_EQ(viewRotation(), view);
    // The degenerate point's plane and the element transform took the same turn, and the mid
    // point's plane the element transform's.
    const QuonMath::Matrix33 turn = f.curvePlaneRotation;
    EXPECT_LT(turn.m00, 0.95);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(f.planeRotation.at(r, c), s.elementTransform[4 * c + r], 1e-6) << r << c;
            EXPECT_NEAR(f.planeRotation.at(r, c), turn.at(r, c), 1e-5) << r << c;
        }
    const auto& pm = f.planeMatrix;
    const QuonMath::Vector3 midNormal = f.planeRotation * f.pickedMid;
    EXPECT_NEAR((QuonMath::Vector3(pm[8], pm[9], pm[10]) - midNormal).length(), 0.0, 1e-6);
    EXPECT_NEAR((QuonMath::Vector3(pm[12], pm[13], pm[14]) - f.pickedPoint).length(), 0.0, 1e-6);

    // The drawn disk is the turned one: every drawn pixel within the turned hexagon's image, which
    // it covers, and the first disk's image changed by much.
    const CanvasImage turned = nextFrame();
    turned.save("picked-plane-turned.png");
    const auto& m = f.curvePlaneMatrix;
    const QuonMath::Vector3 a1(m[0], m[1], m[2]), a2(m[4], m[5], m[6]), origin(m[12], m[13], m[14]);
    std::vector<std::array<double, 2>> corners;
    for (int k = 0; k < 6; ++k) {
        const double a = M_PI / 2 - k * M_PI / 3;
        const auto p = project(origin + a1 * (0.833333 * std::cos(a)) + a2 * (0.833333 * std::sin(a)));
        corners.push_back({p[0], p[1]});
    }
    double area = 0.0;
    for (int k = 0; k < 6; ++k) {
        const auto &p = corners[k], &q = corners[(k + 1) % 6];
        area += 0.5 * (p[0] * q[1] - q[0] * p[1]);
    }
    // Signed pixel distance inside the hexagon's image (negative outside).
    auto inside = [&](int x, int y) {
        double least = 1e9;
        for (int k = 0; k < 6; ++k) {
            const auto &p = corners[k], &q = corners[(k + 1) % 6];
            const double ex = q[0] - p[0], ey = q[1] - p[1];
            const double cross = ex * (y - p[1]) - ey * (x - p[0]);
            least = std::min(least, (area > 0 ? cross : -cross) / std::hypot(ex, ey));
        }
        return least;
    };
    long drawn = 0, changed = 0;
    for (int y = 0; y < turned.height; ++y)
        for (int x = 0; x < turned.width; ++x) {
            if (turned.at(x, y) != background) {
                ++drawn;
                EXPECT_GT(inside(x, y), -2.0) << x << ", " << y;
            }
            changed += (first.at(x, y) != background) != (turned.at(x, y) != background);
        }
    EXPECT_NEAR(drawn, std::abs(area), 0.03 * std::abs(area));
    EXPECT_GT(changed, first.countOtherThan(background) / 10);

    // Without the plane's switch (its convolution's alone shows nothing), or without the point, the
    // same drag turns the view as the planes were turned, and leaves the planes alone.
    const std::vector<float> element(s.elementTransform, s.elementTransform + 16);
    const std::array<float, 16> curvePlane = f.curvePlaneMatrix, midPlane = f.planeMatrix;
    const std::pair<const char*, std::function<void()>> states[] = {
        {"plane off", [&] { click(panel.showPickedCurvePlaneBox, false); }},
        {"no point", [&] { f.setPickedDegeneratePoint(f.linCoeffs, nullptr, nullptr); }},
    };
    for (const auto& [name, leave] : states) {
        SCOPED_TRACE(name);
        std::copy(view.begin(), view.end(), s.rotation);
        s.setModelView(true);
        click(panel.showPickedCurvePlaneBox, true);
        click(panel.showPickedCurvePlaneLicBox, true);
        leave();
        drag();
        // The view's turn R1 = D·R0 is the planes' turn R0ᵀ·D·R0 seen from the view.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double seen = 0.0;
                for (int k = 0; k < 3; ++k)
                    seen += view[4 * r + k] * s.rotation[4 * c + k];
                EXPECT_NEAR(seen, turn.at(r, c), 1e-5) << r << c;
                EXPECT_EQ(f.curvePlaneRotation.at(r, c), turn.at(r, c)) << r << c;
            }
        EXPECT_EQ(std::vector<float>(s.elementTransform, s.elementTransform + 16), element);
        EXPECT_EQ(f.curvePlaneMatrix, curvePlane);
        EXPECT_EQ(f.planeMatrix, midPlane);
    }
}

TEST_F(LicViews, CurvatureLicBuildsTheSurfaceOnceAndFollowsItsPrincipalDirections)
{
    auto surface = trimesh_fixtures::makeIcosphere(4);
    for (Vertex* v : surface->vertices)
        v->position = QuonMath::Vector3(0.9 * v->position.x, 0.5 * v->position.y, 0.5 * v->position.z);
    ASSERT_FALSE(surface->geometryReady);
    ASSERT_TRUE(scene().makeCurrent());
    auto drawn = [&] {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene().drawCurvatureLIC(surface.get());
        glFinish();
        CanvasImage image;
        image.width = scene().windowWidth;
        image.height = scene().windowHeight;
        std::vector<unsigned char> rgba(4 * static_cast<size_t>(image.width) * image.height);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (size_t i = 0; i < rgba.size(); i += 4)
            image.pixels.push_back(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
        return image;
    };
    const CanvasImage first = drawn();
    first.save("curvature-lic.png");
    EXPECT_TRUE(surface->geometryReady);
    const auto c = project(QuonMath::Vector3());
    const Window middle{static_cast<int>(c[0]), static_cast<int>(c[1]), 40};
    EXPECT_GT(localContrast(first, middle), 20.0);
    EXPECT_GT(meanCoherence(first, middle), 0.45);

    // Built once: the directions set now are the ones drawn next.
    for (Vertex* v : surface->vertices)
        v->principalDir1Tangent = QuonMath::Vector2(0, 3);
    drawn();
    for (const Vertex* v : surface->vertices)
        ASSERT_EQ(v->principalDir1Tangent.y, 3.0);
}
