// The mode-surface tracers' program and the immediate-mode drawing of their boundary-path surface.
#include "OpenGL/ModeSurfaceTracerGL.h"

#include "QuonOGL/src/OGLOutput.h"
#include "QuonOGL/src/SurfaceProgramGL.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include <cmath>

using QuonMath::Vector3;

namespace {

// GL errors of this file are reported under the tracer's own name.
int check_gl_error(int line)
{
    return checkGLErrors("neutral_tracer\\modesurf", line);
}

Vector3 unitOrSame(const Vector3& v)
{
    const double length2 = v.x * v.x + v.y * v.y + v.z * v.z;
    // A zero vector comes back unchanged instead of being divided by zero. For example, (3, 4, 0)
    // becomes (0.6, 0.8, 0).
    return length2 > 0.0 ? v / std::sqrt(length2) : v;
}

// The corner colour of a colour mode; false when the mode sets none. unit: whether the direction
// is made unit first (the surface's own vertices) or taken as stored (the clipped triangles').
bool cornerColor(const ModeSurfaceVertex& v, int mode, bool unit, const Vector3& surface, Vector3& out)
{
    const Vector3 d = unit ? unitOrSame(v.direction) : v.direction;
    switch (mode) {
    case 0:
        // For example, a direction of (−0.6, 0.8, 0) gives the colour (0.6, 0.8, 0). Modes 1 and 2
        // keep the y and z parts but fix red at 1 or 0.
        out = Vector3(std::abs(d.x), std::abs(d.y), std::abs(d.z));
        return true;
    case 1:
        out = Vector3(1.0, std::abs(d.y), std::abs(d.z));
        return true;
    case 2:
        out = Vector3(0.0, std::abs(d.y), std::abs(d.z));
        return true;
    case 3: {
        // Mode 3 always normalises the normal, whatever unit says.
        const Vector3 n = unitOrSame(v.normal);
        out = Vector3(std::abs(n.x), std::abs(n.y), std::abs(n.z));
        return true;
    }
    case 4:
        out = surface;
        return true;
    default:
        // No glColor call follows, so GL keeps the current colour from the last corner or draw.
        return false;
    }
}

} // namespace

ModeSurfaceTracerGL::ModeSurfaceTracerGL() = default;

ModeSurfaceTracerGL::~ModeSurfaceTracerGL() = default;

void ModeSurfaceTracerGL::init_gl(const std::string& folder)
{
    // A later call, even with another folder, keeps the first program.
    if (gl)
        return;
    gl = std::make_unique<SurfaceProgramGL>((folder + "modeSurface.vert").c_str(),
                                            (folder + "modeSurface.frag").c_str());
    check_gl_error(__LINE__);
}

void ModeSurfaceTracerGL::set_light_buffer(const std::array<float, 16>& words)
{
    // Before init_gl, the light words are dropped.
    if (!gl)
        return;
    gl->set_light_buffer(words);
    check_gl_error(__LINE__);
}

void ModeSurfaceTracerGL::draw_immediate(const ModeSurfaceTracer& tracer,
                                         const std::vector<ModeSurfaceVertex>& vertices, const float* mvp, bool wire,
                                         bool draw_clipped, bool compress, int color_mode,
                                         const Vector3& surface_color) const
{
    if (vertices.empty() || !gl)
        return;
    check_gl_error(__LINE__);
    // When begin_draw fails, nothing is drawn and end_draw is not called.
    if (!gl->begin_draw(mvp, wire ? GL_LINE : GL_FILL, 1.0f))
        return;
    check_gl_error(__LINE__);
    const auto corner = [&](const ModeSurfaceVertex& v, const Vector3& position, bool unit) {
        glNormal3d(v.normal.x, v.normal.y, v.normal.z);
        Vector3 c;
        // A wireframe is always black, whatever the colour mode.
        if (wire)
            glColor3d(0.0, 0.0, 0.0);
        else if (cornerColor(v, color_mode, unit, surface_color, c))
            glColor3d(c.x, c.y, c.z);
        glVertex3d(position.x, position.y, position.z);
    };
    // With compress, every position, clipped ones included, is mapped by compress_to_unit_ball
    // before drawing.
    const auto place = [compress](const Vector3& p) { return compress ? compress_to_unit_ball(p) : p; };
    const auto inList = [&vertices](int v) { return v >= 0 && static_cast<size_t>(v) < vertices.size(); };
    glBegin(GL_TRIANGLES);
    // The triangles index the vertex list passed in, not any list of the tracer's own.
    for (const ModeSurfaceTriangle& t : tracer.mode_triangles) {
        // A list the triangles do not index is not read past its end.
        if (!inList(t.vertices[0]) || !inList(t.vertices[1]) || !inList(t.vertices[2]))
            continue;
        const Vector3 p[3] = {place(vertices[t.vertices[0]].position), place(vertices[t.vertices[1]].position),
                              place(vertices[t.vertices[2]].position)};
        for (int i = 0; i < 3; ++i)
            corner(vertices[t.vertices[i]], p[i], true);
    }
    glEnd();
    if (draw_clipped) {
        // Clipped triangles carry their own three vertices, and their directions are coloured as
        // stored, without normalising.
        for (const std::array<ModeSurfaceVertex, 3>& t : tracer.clipped_triangles) {
            glBegin(GL_TRIANGLES);
            for (const ModeSurfaceVertex& v : t)
                corner(v, place(v.position), false);
            glEnd();
        }
    }
    check_gl_error(__LINE__);
    // This is reached only after a successful begin_draw, so each begin is paired with exactly one
    // end.
    gl->end_draw();
    check_gl_error(__LINE__);
}
