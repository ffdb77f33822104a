#include "math/Preconditions.h"

#include "math/MathOutput.h"

#include <stdexcept>
#include <string>

namespace QuonMath {

void preconditionFailed(const char* condition, const char* file, int line)
{
    // The build maps its own src/ folder to nothing in __FILE__ (-fmacro-prefix-map, CMakeLists.txt),
    // so a place is named from the include root, as the sources include each other, wherever the
    // checkout lies.
    const std::string text = std::string(file) + ":" + std::to_string(line) + ": precondition failed: " + condition;
    mathPrintError("%s\n", text.c_str());
    throw std::logic_error(text);
}

} // namespace QuonMath
