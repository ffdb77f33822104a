// The four basis-tensor glyph canvases, shown in a frame of their own beside the running program
// (the "Linear Tensor Fields" pane keeps them hidden): what reaches their glyph program, the
// drag edits of one basis tensor and what they bring up to date, and the key turn.
#include "gui/CanvasInput.h"
#include "gui/ProgramHarness.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxVessaGLGlyphWindow.h"
#include "QuonOGL/src/OGLVertexBuffer.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include <array>
#include <string>

using QuonMath::LinearCoefficients;
using QuonMath::Matrix33;

namespace {

constexpr int viewSize = 100;

Matrix33 diagonal(double a, double b, double c)
{
    return Matrix33(a, 0, 0, 0, b, 0, 0, 0, c);
}

// The instance batch that holds the one glyph the view's painter last drew.
const OGLVertexBuffer& drawnGlyph(const OGLShaderPainter& painter)
{
    return *painter.glyphInstances[painter.glyphInstances[0]->vertexCount() == 0];
}

// The first values of a glyph attribute of the one glyph the view's painter last drew, read from
// its instance buffer (the view's context is current after its paint).
template <int N>
std::array<float, N> glyphAttribute(const OGLShaderPainter& painter, const std::string& name)
{
    std::array<float, N> values{};
    const OGLVertexBuffer& batch = drawnGlyph(painter);
    for (int k = 0; k < OGLShaderPainter::glyphAttribCount; ++k) {
        if (name != OGLShaderPainter::glyphAttribNames[k])
            continue;
        const int slot = OGLVertexBuffer::firstGenericSlot + OGLShaderPainter::firstGlyphAttrib + k;
        glBindBuffer(GL_ARRAY_BUFFER, batch.bufferObject());
        glGetBufferSubData(GL_ARRAY_BUFFER, batch.slotOffset(slot), sizeof values, values.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    return values;
}

} // namespace

class GlyphViews : public ProgramTest {
protected:
    void TearDown() override
    {
        if (views)
            views->Destroy();
        ProgramTest::TearDown();
    }

    // The program, then the four canvases in a frame of their own, refreshing the real panes.
    void startViews()
    {
        ASSERT_TRUE(startProgram());
        views = new wxFrame(nullptr, wxID_ANY, "glyph views");
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        for (int i = 0; i < 4; ++i) {
            canvases[i] = new wxVessaGLGlyphWindow(views, &scene(), wxSize(viewSize, viewSize), wxDefaultPosition, i);
            canvases[i]->refreshPanel = [this] { frame->fieldDesignPanel->refresh(); };
            canvases[i]->refreshAllPanels = [this] { frame->refreshAllPanels(); };
            row->Add(canvases[i], 0, wxALL, 0);
        }
        views->SetSizerAndFit(row);
        views->Show();
        ASSERT_TRUE(pumpUntil([this] {
            // Each has painted its first frame, which sets up its GL objects.
            for (wxVessaGLGlyphWindow* canvas : canvases)
                if (!canvas->IsShownOnScreen() || !canvas->scene->glInitialized)
                    return false;
            return true;
        }));
    }

    // One frame of the canvas, as its paint handler draws it, read back.
    CanvasImage paint(int index)
    {
        wxVessaGLGlyphWindow* canvas = canvases[index];
        canvas->Refresh(false);
        canvas->Update();
        pump();
        return canvasImage(canvas);
    }

    Scene& scene() { return *frame->canvas->scene; }
    TensorField3D& field() { return *scene().field; }

    wxFrame* views = nullptr;
    std::array<wxVessaGLGlyphWindow*, 4> canvases{};
};

TEST_F(GlyphViews, EachViewDrawsItsBasisTensorWithTheShapeAndBandsOfItsEigenvalues)
{
    startViews();
    struct Case {
        const char* eigenvalues;
        Matrix33 tensor;
        float c_l, c_p;
        std::array<float, 3> band1, band2;
        int singleton1, singleton2;
    };
    const std::array<float, 3> red{1, 0, 0}, green{0, 1, 0}, black{0, 0, 0};
    const Case cases[] = {
        // λmin comes first in the first sign case.
        {"(1, 1, -2)", diagonal(1, 1, -2), 0.25f, 0.0f, red, green, 0, 1},
        {"(2, -1, -1)", diagonal(2, -1, -1), 0.25f, 0.0f, green, red, 0, 2},
        // c_p = 1 is moved off the shape's singular end; the bands are black. The disc faces the
        // camera.
        {"(1, 0, -1)", diagonal(1, -1, 0), 0.01f, 0.99f, black, black, -1, -1},
    };
    // T0, TX, TY get the three cases; TZ is zero and draws no glyph.
    LinearCoefficients& coefficients = field().linCoeffs;
    for (int i = 0; i < 3; ++i)
        coefficients.setTensor(LinearCoefficients::basisColumn(i), cases[i].tensor);
    coefficients.setTensor(LinearCoefficients::basisColumn(3), Matrix33(0, 0, 0, 0, 0, 0, 0, 0, 0));

    CanvasImage row;
    row.width = 4 * viewSize;
    row.height = viewSize;
    row.pixels.assign(static_cast<size_t>(row.width) * row.height, 0);
    std::array<CanvasImage, 4> images;
    for (int i = 0; i < 4; ++i) {
        const CanvasImage& image = images[i] = paint(i);
        ASSERT_EQ(image.width, viewSize);
        ASSERT_EQ(image.height, viewSize);
        for (int y = 0; y < viewSize; ++y)
            for (int x = 0; x < viewSize; ++x)
                row.pixels[static_cast<size_t>(y) * row.width + i * viewSize + x] = image.at(x, y);
        if (i == 3)
            break;
        const Case& c = cases[i];
        const OGLShaderPainter& painter = *canvases[i]->scene->painter;
        ASSERT_EQ(painter.glyphInstances[0]->vertexCount() + painter.glyphInstances[1]->vertexCount(), 1)
            << c.eigenvalues;
        // c_l, c_p, singleton1, singleton2.
        const std::array<float, 4> shape = glyphAttribute<4>(painter, "glyphShape");
        EXPECT_NEAR(shape[0], c.c_l, 1e-6) << c.eigenvalues;
        EXPECT_NEAR(shape[1], c.c_p, 1e-6) << c.eigenvalues;
        if (c.singleton1 >= 0) {
            EXPECT_EQ(glyphAttribute<3>(painter, "bandCol1"), c.band1) << c.eigenvalues;
            EXPECT_EQ(glyphAttribute<3>(painter, "bandCol2"), c.band2) << c.eigenvalues;
            EXPECT_EQ(shape[2], c.singleton1) << c.eigenvalues;
            EXPECT_EQ(shape[3], c.singleton2) << c.eigenvalues;
        } else {
            EXPECT_EQ(glyphAttribute<3>(painter, "bandCol1"), black) << c.eigenvalues;
            EXPECT_EQ(glyphAttribute<3>(painter, "bandCol2"), black) << c.eigenvalues;
        }
    }
    row.save("glyph-views.png");
    // The zero TZ shows the axes alone; each glyph covers a good part of its view besides.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(images[i].differingPixels(images[3]), viewSize * viewSize / 20) << cases[i].eigenvalues;
}

TEST_F(GlyphViews, ADragTurnsOnlyItsBasisTensorAndThePaneShowsItAtTheFirstMotion)
{
    startViews();
    const LinearCoefficients before = field().linCoeffs;
    wxVessaGLGlyphWindow* tx = canvases[1];
    const std::array<float, 16> viewTurn = tx->scene->viewRotation[1];
    mouse(tx, wxEVT_LEFT_DOWN, 50, 50);
    mouse(tx, wxEVT_MOTION, 62, 44, Held::left);
    const LinearCoefficients after = field().linCoeffs;
    for (int k = 0; k < LinearCoefficients::columnCount; ++k)
        EXPECT_EQ(after.column(k) == before.column(k), k != LinearCoefficients::X) << "column " << k;
    // A turn keeps the tensor's norm (the turn is a single-precision matrix).
    EXPECT_NEAR(after.TX().frobeniusNorm(), before.TX().frobeniusNorm(), 1e-6 * before.TX().frobeniusNorm());
    EXPECT_EQ(tx->scene->viewRotation[1], viewTurn);
    // The pane shows four decimals.
    const wxLinearTensFldParamterAndGlyphsPanel& pane = *frame->fieldDesignPanel;
    for (int i = 0; i < LinearCoefficients::componentCount; ++i)
        EXPECT_NEAR(pane.coefficientSpins[LinearCoefficients::index(i, LinearCoefficients::X)]->GetValue(),
                    after(i, LinearCoefficients::X), 5e-5)
            << "component " << i;

    // The release re-runs the analysis and redraws the main view though nothing changed.
    const int renders = scene().renderCount;
    mouse(tx, wxEVT_LEFT_UP, 62, 44);
    pumpUntil([&] { return scene().renderCount > renders; });
    EXPECT_GT(scene().renderCount, renders);
    EXPECT_EQ(field().linCoeffs, after);

    // With Shift held the same drag turns only the view.
    key(tx, WXK_SHIFT);
    mouse(tx, wxEVT_LEFT_DOWN, 50, 50);
    mouse(tx, wxEVT_MOTION, 62, 44, Held::left);
    mouse(tx, wxEVT_LEFT_UP, 62, 44);
    key(tx, WXK_SHIFT, wxEVT_KEY_UP);
    EXPECT_EQ(field().linCoeffs, after);
    EXPECT_NE(tx->scene->viewRotation[1], viewTurn);
}

TEST_F(GlyphViews, AnEditUpdatesTheLinearFieldOncePerCurveSwitchThatIsOn)
{
    startViews();
    struct Case {
        bool curves, curvesWT;
        int updates;
    };
    wxVessaGLGlyphWindow* t0 = canvases[0];
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 2}}) {
        field().showNewDegenerateCurves = c.curves;
        field().showNewDegenerateCurvesWT = c.curvesWT;
        const int updates = t0->linearFieldUpdates();
        mouse(t0, wxEVT_LEFT_DOWN, 50, 50);
        mouse(t0, wxEVT_MOTION, 55, 50, Held::left);
        mouse(t0, wxEVT_LEFT_UP, 55, 50);
        EXPECT_EQ(t0->linearFieldUpdates() - updates, c.updates) << c.curves << c.curvesWT;
    }
}

TEST_F(GlyphViews, WTurnsTheTensorAsADragFromTheCentreTwentyPixelsUp)
{
    startViews();
    field().showNewDegenerateCurves = false;
    const LinearCoefficients start = field().linCoeffs;
    wxVessaGLGlyphWindow* ty = canvases[2];
    mouse(ty, wxEVT_LEFT_DOWN, 50, 50);
    mouse(ty, wxEVT_MOTION, 50, 30, Held::left);
    mouse(ty, wxEVT_LEFT_UP, 50, 30);
    const LinearCoefficients dragged = field().linCoeffs;
    ASSERT_NE(dragged, start);

    field().linCoeffs = start;
    key(ty, 'W');
    for (size_t n = 0; n < LinearCoefficients::size(); ++n)
        EXPECT_NEAR(field().linCoeffs[n], dragged[n], 1e-12) << n;
}
