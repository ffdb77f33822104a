#pragma once
// The binding tables of the option panes: each check box, spin, slider and choice stands for one
// model value, marks some of the main view's layers stale and may trigger more. A pane's handlers
// write through its table and its refresh reads through the same table, so a control and its
// refresh cannot disagree. DEVELOPERS.md tells how to bind a new control.

#include "gui/SliderScale.h"
#include "gui/TextCtrlNumbers.h"

#include <wx/colour.h>
#include <wx/string.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class OGLShaderPainter;
class Scene;
class TensorField3D;
class TetMesh;
struct DegenerateCurvesState;
struct NeutralSurfaceState;
struct SameFramePoints;

// A member of one of the parts the field holds (reached through the field's accessor of the part,
// PaneBindings.cpp): one alternative per held part.
template <class T>
using HeldPartMember = std::variant<T DegenerateCurvesState::*, T NeutralSurfaceState::*, T SameFramePoints::*>;

// True when Member is one of the alternatives of Variant.
template <class Variant, class Member>
struct IsAlternative;
template <class... Members, class Member>
struct IsAlternative<std::variant<Members...>, Member> : std::disjunction<std::is_same<Members, Member>...> {
};

// The painter's cached layers, by what they hold.
enum PainterLayer { tetLayer = 0, glyphLayer = 1, arrowLayer = 2, tubeLayer = 3 };

// A set of the painter's layers, written as a brace list: {tetLayer, glyphLayer}.
class LayerSet {
public:
    constexpr LayerSet() = default;
    constexpr LayerSet(std::initializer_list<PainterLayer> layers)
    {
        for (PainterLayer layer : layers)
            bits |= 1u << layer;
    }
    constexpr bool contains(PainterLayer layer) const { return (bits >> layer & 1u) != 0; }
    constexpr bool empty() const { return bits == 0; }

private:
    unsigned bits = 0;
};

// The sets the panes' tables name.
constexpr LayerSet noLayers;
constexpr LayerSet allLayers = {tetLayer, glyphLayer, arrowLayer, tubeLayer};
constexpr LayerSet tetLayers = {tetLayer};
constexpr LayerSet tetAndGlyphLayers = {tetLayer, glyphLayer};
constexpr LayerSet tubeLayers = {tubeLayer};

// What the bindings reach: the main scene with its field, painter and mesh, and the Veronese
// view's painter, which exists only once that view has set up its GL state.
struct PaneModel {
    Scene& scene;
    OGLShaderPainter* veronesePainter = nullptr;
};

// The model value a control stands for: a member of the field or of a part it holds, the main
// scene, the mesh, the main or the Veronese painter, a value found deeper in the model, a value read
// and written by a pair of functions, or none (the control's change is all in its action). A painter member is absent while
// its painter does not exist: it is neither written nor shown.
template <class T>
class ModelMember {
public:
    // Finds a value that is no direct member (a light of the scene, a coefficient of the linear
    // field), null while it is absent; index tells the rows of one finder apart.
    using Finder = T* (*)(const PaneModel& model, int index);
    // A value kept in no one place: what the control shows (nothing while absent), and what a
    // change does to the model (a design slider edits the selected element and the new elements'
    // value, the rotation slider turns the field by the change).
    using Getter = std::optional<T> (*)(const PaneModel& model, int index);
    using Setter = void (*)(const PaneModel& model, int index, T value);

    // Written out: GCC 12 fails on a defaulted one where a row's default member initializer uses it.
    constexpr ModelMember() {}
    constexpr ModelMember(T TensorField3D::*member) : owner(Owner::field), fieldMember(member) {}
    template <class Part, std::enable_if_t<IsAlternative<HeldPartMember<T>, T Part::*>::value, int> = 0>
    constexpr ModelMember(T Part::*member) : owner(Owner::heldPart), partMember(std::in_place_type<T Part::*>, member)
    {
    }
    constexpr ModelMember(T Scene::*member) : owner(Owner::scene), sceneMember(member) {}
    constexpr ModelMember(T TetMesh::*member) : owner(Owner::mesh), meshMember(member) {}
    // Of the main painter.
    constexpr ModelMember(T OGLShaderPainter::*member) : owner(Owner::painter), painterMember(member) {}
    constexpr ModelMember(Finder find, int index = 0) : owner(Owner::found), find(find), index(index) {}
    constexpr ModelMember(Getter get, Setter set, int index = 0)
        : owner(Owner::accessed), get(get), set(set), index(index)
    {
    }
    // A check box over a number of the main painter: onValue when checked, 0 when not.
    template <class U = T, std::enable_if_t<std::is_same_v<U, bool>, int> = 0>
    constexpr ModelMember(int OGLShaderPainter::*number, int onValue)
        : owner(Owner::painterNumber), painterNumber(number), onValue(onValue)
    {
    }
    // A check box over a number of the field, likewise.
    template <class U = T, std::enable_if_t<std::is_same_v<U, bool>, int> = 0>
    constexpr ModelMember(int TensorField3D::*number, int onValue)
        : owner(Owner::fieldNumber), fieldNumber(number), onValue(onValue)
    {
    }

    static constexpr ModelMember ofVeronesePainter(T OGLShaderPainter::*member)
    {
        ModelMember m(member);
        m.owner = Owner::veronesePainter;
        return m;
    }

    constexpr bool bound() const { return owner != Owner::none; }
    // The value, none when absent.
    std::optional<T> read(const PaneModel& model) const;
    void write(const PaneModel& model, T value) const;

private:
    enum class Owner {
        none,
        field,
        heldPart,
        scene,
        mesh,
        painter,
        veronesePainter,
        found,
        accessed,
        painterNumber,
        fieldNumber
    };
    // The storage of a member in the model, null when absent.
    T* storage(const PaneModel& model) const;
    // The number of a check box, null when absent.
    int* number(const PaneModel& model) const;

    Owner owner = Owner::none;
    T TensorField3D::*fieldMember = nullptr;
    HeldPartMember<T> partMember;
    T Scene::*sceneMember = nullptr;
    T TetMesh::*meshMember = nullptr;
    T OGLShaderPainter::*painterMember = nullptr;
    Finder find = nullptr;
    Getter get = nullptr;
    Setter set = nullptr;
    int index = 0;
    int OGLShaderPainter::*painterNumber = nullptr;
    int TensorField3D::*fieldNumber = nullptr;
    int onValue = 0;
};

// The entry matching text without regard to case, or −1.
inline int choiceIndex(const wxString* choices, int count, const wxString& text)
{
    for (int i = 0; i < count; ++i)
        if (choices[i].IsSameAs(text, false))
            return i;
    return -1;
}

// How a control's own value stands for the model value (a row's scale): fromControl turns what the
// control gives into the model value, show puts a model value into the control with a setter that
// raises no event. The same value, as the control's type (check boxes, spins, a slider whose
// position is the value):
struct SameValue {
    template <class V>
    V fromControl(V v) const
    {
        return v;
    }
    template <class Control, class T>
    void show(Control* control, T v) const
    {
        control->SetValue(static_cast<decltype(control->GetValue())>(v));
    }
};

// A spin that shows its value as the format writes it, so the value kept is the text's.
struct ShownAs {
    const char* format = "%f";

    double fromControl(double v) const { return v; }
    template <class Control>
    void show(Control* control, double v) const
    {
        control->SetValue(wxString::Format(format, v));
    }
};

// A choice of fixed entries (a read-only combo box): an entry's index is the model value.
struct ChoiceList {
    const wxString* entries = nullptr;
    int count = 0;

    constexpr ChoiceList() = default;
    template <std::size_t N>
    constexpr ChoiceList(const wxString (&list)[N]) : entries(list), count(static_cast<int>(N))
    {
    }
    // The index of the chosen entry, −1 for a text that is none.
    int fromControl(const wxString& text) const { return choiceIndex(entries, count, text); }
    // A value that is no entry leaves the control as it is.
    template <class Control>
    void show(Control* control, int v) const
    {
        if (v >= 0 && v < count)
            control->SetValue(entries[v]);
    }
};

// A colour picker: the model value is the colour's red, green and blue bytes packed as
// wxColour::GetRGB packs them (red lowest); the picker shows them opaque.
struct PackedColour {
    int fromControl(const wxColour& colour) const { return static_cast<int>(colour.GetRGB()); }
    template <class Control>
    void show(Control* control, int v) const
    {
        wxColour colour;
        colour.SetRGB(static_cast<wxUint32>(v));
        control->SetColour(colour);
    }
};

// A text field that takes a number at Enter: a text that is no number counts as 0, and the field
// then shows what was read (gui/TextCtrlNumbers.h); the refresh writes the value with the format.
struct TextNumber {
    const char* format = "%f";

    double fromControl(wxTextCtrl* field) const { return readTextCtrlDouble(field); }
    template <class Control>
    void show(Control* control, double v) const
    {
        control->ChangeValue(wxString::Format(format, v));
    }
};

// One row of a pane's table: the control id, the member it stands for, the layers a change marks
// stale, what else a change triggers, when a value is refused, and how the control's own value
// stands for the member's (a slider's scale, a choice's entries). The handlers write the member,
// run the action and mark the layers, in this order; where a pane marks them (before its repaint or
// after), its handler says.
template <class Pane, class T, class Scale = SameValue>
struct ControlBinding {
    int id;
    ModelMember<T> member = {};
    LayerSet stale = {};
    // Runs after the member is written; null for nothing more.
    void (*then)(Pane& pane, const PaneModel& model, T value) = nullptr;
    // False for a control the pane's refresh leaves as it is (it keeps what the user gave it).
    bool refreshed = true;
    // Why the model cannot take the value now, or null; null for a row that takes every value.
    // A refused value writes and triggers nothing; the pane says why in the status bar.
    const char* (*refusal)(const PaneModel& model, T value) = nullptr;
    Scale scale = {};
};

template <class Pane>
using CheckBinding = ControlBinding<Pane, bool>;
template <class Pane, class T, class Scale = SameValue>
using SpinBinding = ControlBinding<Pane, T, Scale>;
// A slider whose position runs over the scale's range.
template <class Pane>
using SliderBinding = ControlBinding<Pane, double, SliderScale>;
template <class Pane>
using ChoiceBinding = ControlBinding<Pane, int, ChoiceList>;

// The row of a control id, or null.
template <class Pane, class T, class Scale>
const ControlBinding<Pane, T, Scale>* findBinding(const std::vector<ControlBinding<Pane, T, Scale>>& table, int id)
{
    for (const ControlBinding<Pane, T, Scale>& binding : table)
        if (binding.id == id)
            return &binding;
    return nullptr;
}

// A control's new value into the model, then what it triggers; the layers are the caller's.
// Returns why the row refused the value (nothing done then), or null.
template <class Pane, class T, class Scale>
const char* applyBinding(const ControlBinding<Pane, T, Scale>& binding, Pane& pane, const PaneModel& model, T value)
{
    if (binding.refusal)
        if (const char* why = binding.refusal(model, value))
            return why;
    binding.member.write(model, value);
    if (binding.then)
        binding.then(pane, model, value);
    return nullptr;
}

// Every refreshed row's member into its control (control(id) finds it), through the row's scale,
// with setters that raise no event; a control whose member is absent keeps its state.
template <class Pane, class T, class Scale, class ControlOf>
void showBindings(const std::vector<ControlBinding<Pane, T, Scale>>& table, const PaneModel& model, ControlOf control)
{
    for (const ControlBinding<Pane, T, Scale>& binding : table)
        if (binding.refreshed)
            if (const std::optional<T> value = binding.member.read(model))
                binding.scale.show(control(binding.id), *value);
}

extern template class ModelMember<bool>;
extern template class ModelMember<int>;
extern template class ModelMember<float>;
extern template class ModelMember<double>;
