// The polyline text reader on any text; the first byte chooses whether records carry type labels.
// A failed read leaves the line as it was and prints an error line; a successful one holds the
// points it read, and writing the line and reading it back gives the very same points and frames.

#include "Fields/Hyperstreamline.h"
#include "Fields/StreamTextForms.h"
#include "FuzzSupport.h"

#include <sstream>
#include <vector>

using QuonMath::Vector3;

namespace {

struct PointValues {
    Vector3 position, LX, LY, LZ;
    bool operator==(const PointValues& o) const
    {
        return position == o.position && LX == o.LX && LY == o.LY && LZ == o.LZ;
    }
};

std::vector<PointValues> valuesOf(const Hyperstreamline& line)
{
    std::vector<PointValues> values;
    for (const StreamPoint* p = line.head; p; p = p->next)
        values.push_back({p->position, p->LX, p->LY, p->LZ});
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    gStreamTextLabels = data[0] % 2 == 1;
    std::istringstream text(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    FuzzConsole console;

    Hyperstreamline line;
    line.addPoint(Vector3(1, 2, 3));
    line.addPoint(Vector3(4, 5, 6));
    line.updateArcLength();
    const std::vector<PointValues> before = valuesOf(line);
    if (!(text >> line)) {
        FUZZ_CHECK(console.errorLines() == 1);
        FUZZ_CHECK(valuesOf(line) == before && line.count == 2);
        return 0;
    }
    const std::vector<PointValues> read = valuesOf(line);
    FUZZ_CHECK(line.count == static_cast<int32_t>(read.size()));

    std::stringstream written;
    written << line;
    Hyperstreamline back;
    FUZZ_CHECK(static_cast<bool>(written >> back));
    FUZZ_CHECK(valuesOf(back) == read && back.count == line.count);
    return 0;
}
