#pragma once
// Panel text fields that the field reads: the mode-surface panel's two numeric fields and the
// neutral panel's sphere field. The field sits below the panels, so it reads them through
// readers the panels install when they are built; until then the panels' initial texts apply.

#include <functional>
#include <string>

class PanelTextValues {
public:
    std::function<std::string()> sameFrameFirstText = [] { return std::string("0"); };
    std::function<std::string()> sameFrameSecondText = [] { return std::string("0"); };
    std::function<std::string()> neutralSphereText = [] { return std::string("4"); };

    // The texts as they are now, for work on another thread (the panels' readers ask the toolkit,
    // which only the GUI thread may).
    PanelTextValues frozen() const
    {
        const auto now = [](const std::function<std::string()>& text) { return [value = text()] { return value; }; };
        PanelTextValues values;
        values.sameFrameFirstText = now(sameFrameFirstText);
        values.sameFrameSecondText = now(sameFrameSecondText);
        values.neutralSphereText = now(neutralSphereText);
        return values;
    }

    // The numeric fields as doubles; text that does not parse reads as 0.
    double sameFrameFirst() const { return parseDouble(sameFrameFirstText()); }
    double sameFrameSecond() const { return parseDouble(sameFrameSecondText()); }
    // The sphere field truncated to an integer level K, the sampling level of every surface
    // extraction: clamped to [0, maxSphereLevel] with one console line, since a negative or huge
    // level has no icosphere and its sampling count overflows or vanishes.
    int neutralSphereLevel() const { return sphereLevel(parseDouble(neutralSphereText())); }
    // The sphere field's value as typed (0 when it does not parse), and the level of such a value;
    // a surface's input keeps the value, so only its build reports a clamp.
    double neutralSphereValue() const { return parseDouble(neutralSphereText()); }
    static int sphereLevel(double value);
    static constexpr int maxSphereLevel = 7;
    // The sampling count of level K: 9·2^(K−2), or 9 >> (2 − K) below 2.
    static int samplingCount(int level);

    // The text as a number (blanks around it allowed), or 0 when it is not one.
    static double parseDouble(const std::string& text);
};
