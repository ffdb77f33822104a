#pragma once
// Points the math library's output hooks at two recorders while alive, then restores them.

#include "math/MathOutput.h"

#include <string>
#include <vector>

class MathHookCapture {
public:
    MathHookCapture()
        : previousError_(QuonMath::mathErrorHook), previousMessage_(QuonMath::mathMessageHook),
          previousEnabled_(QuonMath::mathOutputEnabled)
    {
        errors().clear();
        messages().clear();
        QuonMath::mathErrorHook = recordError;
        QuonMath::mathMessageHook = recordMessage;
        QuonMath::mathOutputEnabled = true;
    }
    ~MathHookCapture()
    {
        QuonMath::mathErrorHook = previousError_;
        QuonMath::mathMessageHook = previousMessage_;
        QuonMath::mathOutputEnabled = previousEnabled_;
    }
    MathHookCapture(const MathHookCapture&) = delete;
    MathHookCapture& operator=(const MathHookCapture&) = delete;

    // Texts in the order the hooks received them.
    static std::vector<std::string>& errors()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static std::vector<std::string>& messages()
    {
        static std::vector<std::string> texts;
        return texts;
    }

    // The value each recorder returns, so tests can see it passed through.
    static constexpr int hookResult = 42;

private:
    static int recordError(const char* text)
    {
        errors().emplace_back(text);
        return hookResult;
    }
    static int recordMessage(const char* text)
    {
        messages().emplace_back(text);
        return hookResult;
    }

    QuonMath::MathOutputHook previousError_;
    QuonMath::MathOutputHook previousMessage_;
    bool previousEnabled_;
};
