#pragma once
// The two text files of an arrangement: the ".discrElem" list of element types (an OBJ geometry
// and a PPM texture each) naming a placement file, and the placement file with each item's type
// and 4 × 4 transform. Both are read as whitespace-separated words; labels are single words and
// not checked. Readers are transactional: a file that cannot be read prints
// "ERROR: Failed to load arrangement from "<path>!"" with FileBytes' reason, a malformed one a line
// saying why; both return false with the record unchanged.

#include <array>
#include <string>
#include <vector>

// Longest file name a ".discrElem" file may give.
constexpr size_t maxArrangementName = 255;

struct ArrangementTypeRecord {
    int typeIndex = 0;
    // Joined to the folder of the ".discrElem" file.
    std::string geometryPath;
    std::string texturePath;
};

struct ArrangementRecord {
    std::vector<ArrangementTypeRecord> types;
    std::string placementPath;
};

struct PlacementRecord {
    int typeIndex = 0;
    int second = 0;
    std::array<float, 16> transform = {};
};

// The folder part of a path, up to and including its last "/" or "\"; empty when it has none.
std::string folderOfPath(const std::string& path);
// File names are plain names within the file's folder: no folder separators, at most
// maxArrangementName characters.
bool readDiscrElemFile(const std::string& path, ArrangementRecord& record);
bool readPlacementFile(const std::string& path, std::vector<PlacementRecord>& items);
