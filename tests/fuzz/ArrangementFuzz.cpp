// The arrangement's two text files on any bytes: the ".discrElem" list and the placement file,
// given as two parts. A failed read prints one line and leaves the record as it was; a successful
// one gives plain names joined to the file's folder.

#include "FileIO/ArrangementFormats.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> parts = splitFuzzFiles(data, size, 2);
    const std::string list = writeFuzzFile("input.discrElem", parts[0]);
    const std::string placement = writeFuzzFile("place.txt", parts[1]);
    {
        ArrangementRecord record;
        record.placementPath = "kept";
        FuzzConsole console;
        if (readDiscrElemFile(list, record)) {
            const std::string folder = folderOfPath(list);
            FUZZ_CHECK(record.placementPath.compare(0, folder.size(), folder) == 0);
            for (const ArrangementTypeRecord& type : record.types)
                FUZZ_CHECK(type.geometryPath.find_first_of("/\\", folder.size()) == std::string::npos);
        } else {
            FUZZ_CHECK(console.errorLines() == 1 && record.placementPath == "kept" && record.types.empty());
        }
    }
    std::vector<PlacementRecord> items(1);
    FuzzConsole console;
    if (!readPlacementFile(placement, items))
        FUZZ_CHECK(console.errorLines() == 1 && items.size() == 1);
    return 0;
}
