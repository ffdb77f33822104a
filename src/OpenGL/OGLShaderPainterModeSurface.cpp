// The mode surfaces of the field's tracers: through the painter's mode-surface program, translucent
// on the sphere of directions, inside the depth peeling and as wire frames.

#include "OpenGL/OGLShaderPainter.h"

#include "Fields/DisplaySwitches.h"
#include "Fields/ModeSurfaceState.h"
#include "math/GeometryHelpers.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

using QuonMath::Vector3;

namespace {

// The tracer's per-tetrahedron triangles on the sphere of directions, 1.01 times out, a mirrored
// vertex negated (its antipodal copy).
void sendTetTrianglesOnSphere(const ModeSurfaceTracer& tracer)
{
    // Each triangle's corners index the tetrahedron's own boundary_verts, whose vertex field then
    // indexes the tracer's records.
    glBegin(GL_TRIANGLES);
    for (const ModeTetInfo& info : tracer.tet_infos)
        for (const std::array<int, 3>& tri : info.tet_triangles)
            for (int k : tri) {
                const BoundaryVertex& b = info.boundary_verts[k];
                const ModeSurfaceVertex& v = tracer.record_vertex(b.vertex);
                // The normal is sent unchanged even for a mirrored vertex; only the position's
                // sign flips, and the factor 1.01 lifts the triangles just off the unit sphere.
                sendNormalAndVertex(v.normal, v.direction * (b.flip ? -1.01 : 1.01));
            }
    glEnd();
}

// Black lines over the filled drawing, restored to fill mode and no offset.
template <class Send>
void drawBlackLines(Send&& send)
{
    // The line offset applies to polygons rasterised in line mode, so send must issue triangles
    // rather than lines for the offset to take effect.
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(1.0f, 1.0f);
    glLineWidth(1.0f);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    send();
    // Afterwards the state is always fill mode, no line offset and lighting on, whatever it was
    // before.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_LIGHTING);
}

// Translucent yellow, both faces (front faces culled first, then back faces), then black lines
// when wire is set.
void drawTranslucentOnSphere(const ModeSurfaceTracer& tracer, bool wire)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth writes are off so the translucent triangles don't hide each other.
    glDepthMask(GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glColor4f(1.0f, 1.0f, 0.0f, 0.5f);
    glEnable(GL_CULL_FACE);
    // Culling GL_FRONT first draws the back-facing triangles, then the front-facing ones over
    // them, so the near side is blended last; two-sided lighting also lights the back faces.
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        glCullFace(face);
        sendTetTrianglesOnSphere(tracer);
    }
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_BLEND);
    // The wire pass runs after depth writes and culling are restored.
    if (wire)
        drawBlackLines([&tracer] { sendTetTrianglesOnSphere(tracer); });
}

// Colour mode of the uniform and normal switches; fallback otherwise.
int colorMode(const ModeSurfaceState& surfaces, int fallback)
{
    // Uniform colouring wins over normal colouring: with both set the mode is 4, and with neither
    // the fallback is returned.
    return surfaces.modeUseUniformColor ? 4 : surfaces.modeUseNormalColor ? 3 : fallback;
}

} // namespace

void OGLShaderPainter::drawModeSurfaceShaded(const ModeSurfaceState& surfaces, bool compress)
{
    if (!surfaces.mode_surface_tracer)
        return;
    // The program is initialised on every call; the matrices and the light block are read from the
    // current GL state.
    modeSurfaceGL.init_gl();
    const std::array<float, 16> mvp = readCurrentMatrices().mvp;
    const std::array<float, 16> light = lightBlock();
    const bool two = surfaces.showTwoModeSurfacesAll;
    auto draw = [&](const ModeSurfaceTracer& tracer, const Vector3& color, int mode) {
        // The filled pass is offset back in depth so the wireframe pass over the same triangles
        // stays visible.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        modeSurfaceGL.set_light_buffer(light);
        modeSurfaceGL.draw_immediate(tracer, tracer.triangle_vertices(), mvp.data(), false,
                                     surfaces.showInfiniteTriangles, compress, mode, color);
        checkGLErrors(__LINE__);
        glDisable(GL_POLYGON_OFFSET_FILL);
        if (showWireframe) {
            // The pass is repeated with the fourth argument true under the painter's
            // showWireframe, not under a surface switch.
            modeSurfaceGL.draw_immediate(tracer, tracer.triangle_vertices(), mvp.data(), true,
                                         surfaces.showInfiniteTriangles, compress, mode, color);
            checkGLErrors(__LINE__);
        }
    };
    // The first surface's fallback mode is 1 when two surfaces are shown and 0 otherwise; the
    // second's is 2, unless the uniform or normal switch overrides both.
    draw(*surfaces.mode_surface_tracer, surfaces.modeColors[0], colorMode(surfaces, two ? 1 : 0));
    if (two && surfaces.modeTracer2)
        draw(*surfaces.modeTracer2, surfaces.modeColors[1], colorMode(surfaces, 2));
}

void OGLShaderPainter::drawModeSurface(const ModeSurfaceState& surfaces, bool translucent, bool wire, bool compress,
                                       bool second)
{
    const ModeSurfaceTracer* tracer = second ? surfaces.modeTracer2.get() : surfaces.mode_surface_tracer.get();
    if (!tracer)
        return;
    // The translucent path returns before modeNoShading and compress are looked at.
    if (translucent) {
        drawTranslucentOnSphere(*tracer, wire);
        checkGLErrors(__LINE__);
        return;
    }
    if (surfaces.modeNoShading)
        return;
    modeSurfaceGL.init_gl();
    const std::array<float, 16> mvp = readCurrentMatrices().mvp;
    const Vector3& color = surfaces.modeColors[second ? 1 : 0];
    modeSurfaceGL.set_light_buffer(lightBlock());
    // The fallback here is 0 for either tracer, unlike the shaded path, and no polygon offset is
    // set before the wire pass.
    const int mode = colorMode(surfaces, 0);
    modeSurfaceGL.draw_immediate(*tracer, tracer->triangle_vertices(), mvp.data(), false,
                                 surfaces.showInfiniteTriangles, compress, mode, color);
    if (wire)
        modeSurfaceGL.draw_immediate(*tracer, tracer->triangle_vertices(), mvp.data(), true,
                                     surfaces.showInfiniteTriangles, compress, mode, color);
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawModeSurfaceColored(const ModeSurfaceState& surfaces)
{
    if (const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get()) {
        // The wire pass follows the painter's showWireframe.
        drawTranslucentOnSphere(*tracer, showWireframe);
        checkGLErrors(__LINE__);
    }
}

void OGLShaderPainter::drawModeSurfacePeel(const ModeSurfaceState& surfaces, bool unitBall, int side)
{
    if (!surfaces.mode_surface_tracer)
        return;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const auto place = [unitBall](const Vector3& p) { return unitBall ? QuonMath::mapToUnitBall(p) : p; };
    auto draw = [&](const ModeSurfaceTracer& tracer, const Vector3& color) {
        // Side 1 is the traced surface's list, side 0 the complex-boundary path's.
        const std::vector<ModeSurfaceVertex>& verts = side == 1 ? tracer.mode_tets_verts : tracer.region_verts;
        // A surface with an empty list draws nothing, its clipped triangles included.
        if (verts.empty())
            return;
        glColor3d(color.x, color.y, color.z);
        glBegin(GL_TRIANGLES);
        // Corner indices outside the chosen list are skipped.
        for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
            for (int v : t.vertices)
                if (static_cast<size_t>(v) < verts.size())
                    sendNormalAndVertex(verts[v].normal, place(verts[v].position));
        // Clipped triangles carry their own vertices and are drawn for either side.
        for (const std::array<ModeSurfaceVertex, 3>& t : tracer.clipped_triangles)
            for (const ModeSurfaceVertex& v : t)
                sendNormalAndVertex(v.normal, place(v.position));
        glEnd();
    };
    draw(*surfaces.mode_surface_tracer, surfaces.modeColors[2]);
    // The second tracer is drawn when either two-surface switch is on, in modeColors[3].
    if ((surfaces.showTwoModeSurfacesAll || surfaces.showTwoModeSurfacesInTet) && surfaces.modeTracer2)
        draw(*surfaces.modeTracer2, surfaces.modeColors[3]);
    checkGLErrors(__LINE__);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void OGLShaderPainter::drawModeSurfaceWireframe(const ModeSurfaceState& surfaces)
{
    const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get();
    if (!tracer || tracer->triangle_vertices().empty())
        return;
    const std::vector<ModeSurfaceVertex>& verts = tracer->triangle_vertices();
    drawBlackLines([&] {
        glBegin(GL_TRIANGLES);
        for (const ModeSurfaceTriangle& t : tracer->mode_triangles)
            for (int v : t.vertices)
                if (static_cast<size_t>(v) < verts.size())
                    glVertex3d(verts[v].position.x, verts[v].position.y, verts[v].position.z);
        glEnd();
        // Red is set after glEnd, so it applies to the clipped triangles while the mode triangles
        // stay black.
        glColor3f(1.0f, 0.0f, 0.0f);
        drawTriangleRecords(tracer->clipped_triangles);
    });
    checkGLErrors(__LINE__);
}
