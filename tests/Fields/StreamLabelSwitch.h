#pragma once
// Sets the program-wide text-label switch of the polyline text forms for a scope.

#include "Fields/StreamTextForms.h"

struct LabelSwitch {
    explicit LabelSwitch(bool on) : previous(gStreamTextLabels) { gStreamTextLabels = on; }
    ~LabelSwitch() { gStreamTextLabels = previous; }
    LabelSwitch(const LabelSwitch&) = delete;
    LabelSwitch& operator=(const LabelSwitch&) = delete;
    bool previous;
};
