#include "math/Preconditions.h"

#include "math/MathOutput.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace QuonMath {

void preconditionFailed(const char* condition, const char* file, int line)
{
    // Named from the include root, as the sources include each other.
    const char* root = std::strstr(file, "/src/");
    const std::string text =
        std::string(root ? root + 5 : file) + ":" + std::to_string(line) + ": precondition failed: " + condition;
    mathPrintError("%s\n", text.c_str());
    throw std::logic_error(text);
}

} // namespace QuonMath
