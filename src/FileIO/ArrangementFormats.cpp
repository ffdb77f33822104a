/*
 * Reads the two arrangement text files through Words. Words loads a file once, splits it on
 * whitespace and hands its words out in order. Every step returns false after printing one console
 * line, so the readers chain steps with || and stop at the first failure. Each reader fills a
 * local record and moves it into the caller's only at the end, which leaves the output untouched
 * on failure. Label words are skipped by count, not compared.
 */
#include "FileIO/ArrangementFormats.h"

#include "FileIO/FileBytes.h"
#include "FileIO/NumberTokens.h"
#include "FileIO/TextTokens.h"
#include "gui/console/ConsoleLog.h"

#include <string_view>
#include <vector>

namespace {

// Whitespace-separated words of one file, with the failure reports of the format.
class Words {
public:
    explicit Words(const std::string& path) : path_(path), file_(path.c_str())
    {
        // The words are views into file_'s text, so they stay valid only while this Words lives.
        splitTokens(file_.text(), " \t\r\n\v\f", words_);
    }

    // True when the file was read whole; else false, with one console line naming it and why.
    bool whole() const
    {
        if (!file_.whole())
            consolePrintLine("ERROR: Failed to load arrangement from \"%s!\": %s", path_.c_str(),
                             file_.reason().c_str());
        return file_.whole();
    }

    bool word(std::string& w, const char* what)
    {
        if (next_ < words_.size()) {
            w = words_[next_++];
            return true;
        }
        // Past the last word every read fails with the label, e.g. "the file ends before the
        // texture file".
        return fail(std::string("the file ends before ") + what);
    }

    bool integer(int& value, const char* what)
    {
        std::string w;
        if (!word(w, what))
            return false;
        // fail always returns false, so a word that is not an integer is reported and the whole
        // expression is false.
        return parseInteger(w, value) || fail(std::string(what) + " " + notAnInteger(w));
    }

    bool number(float& value, const char* what)
    {
        std::string w;
        if (!word(w, what))
            return false;
        double parsed = 0.0;
        if (!parseNumber(w, Precision::single, parsed))
            return fail(std::string(what) + " " + notANumber(w, Precision::single));
        value = static_cast<float>(parsed);
        return true;
    }

    // A file name of the folder, joined to it.
    bool name(const std::string& folder, std::string& path, const char* what)
    {
        std::string w;
        if (!word(w, what))
            return false;
        // "a.ppm" in folder "data/" gives "data/a.ppm"; "tex/a.ppm", "..\a.ppm" or a name longer
        // than 255 characters is refused.
        if (w.size() > maxArrangementName || w.find_first_of("/\\") != std::string::npos)
            return fail(std::string(what) + " " + quotedToken(w) + " is not a plain file name");
        path = folder + w;
        return true;
    }

    bool skip(int count, const char* what)
    {
        std::string w;
        for (int i = 0; i < count; ++i)
            if (!word(w, what))
                return false;
        return true;
    }

    bool fail(const std::string& why) const
    {
        consoleError("%s: %s", path_.c_str(), why.c_str());
        return false;
    }

private:
    std::string path_;
    FileBytes file_;
    std::vector<std::string_view> words_;
    size_t next_ = 0;
};

} // namespace

std::string folderOfPath(const std::string& path)
{
    // E.g. "data/set.discrElem" gives "data/" and "set.discrElem" gives ""; keeping the separator
    // lets name() append a file name directly.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readDiscrElemFile(const std::string& path, ArrangementRecord& record)
{
    Words in(path);
    if (!in.whole())
        return false;
    const std::string folder = folderOfPath(path);
    ArrangementRecord read;
    int count = 0;
    // One label word precedes the count.
    if (!in.skip(1, "the type count") || !in.integer(count, "the type count"))
        return false;
    if (count < 0)
        return in.fail("the type count is negative");
    for (int i = 0; i < count; ++i) {
        ArrangementTypeRecord type;
        // Each type takes seven words: a label, the index, two geometry labels, the geometry name,
        // a texture label and the texture name.
        if (!in.skip(1, "a type") || !in.integer(type.typeIndex, "the type index") || !in.skip(2, "a geometry") ||
            !in.name(folder, type.geometryPath, "the geometry file") || !in.skip(1, "a texture") ||
            !in.name(folder, type.texturePath, "the texture file"))
            return false;
        read.types.push_back(std::move(type));
    }
    // Words after the placement name are never read.
    if (!in.skip(1, "the placement file") || !in.name(folder, read.placementPath, "the placement file"))
        return false;
    record = std::move(read);
    return true;
}

bool readPlacementFile(const std::string& path, std::vector<PlacementRecord>& items)
{
    Words in(path);
    if (!in.whole())
        return false;
    int unused = 0, count = 0;
    // The header integer must parse, but its value is discarded.
    if (!in.integer(unused, "the header") || !in.integer(count, "the item count"))
        return false;
    if (count < 0)
        return in.fail("the item count is negative");
    // Items are appended as they are read: the count is the file's word, not a size to allocate.
    std::vector<PlacementRecord> read;
    for (int i = 0; i < count; ++i) {
        PlacementRecord item;
        if (!in.integer(item.typeIndex, "an item's type") || !in.integer(item.second, "an item's second integer"))
            return false;
        // Sixteen floats fill transform in array order.
        for (float& value : item.transform)
            if (!in.number(value, "a transform value"))
                return false;
        read.push_back(item);
    }
    float trailing;
    // All six closing numbers must be present and must parse, yet none is kept; if one is missing,
    // the whole read fails.
    for (int i = 0; i < 6; ++i)
        if (!in.number(trailing, "the six closing numbers"))
            return false;
    items = std::move(read);
    return true;
}
