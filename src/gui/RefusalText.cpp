/*
 * Turns the error line a reader gave for a refused file into status-bar text. It drops the error
 * word, removes the folder and cuts the path down to the file's name. It strips a leading name
 * prefix and moves a line number after the reason. refusalStatus then adds that the file is not
 * loaded and what is kept, unless the reason already says so.
 */
#include "gui/RefusalText.h"

#include <cctype>
#include <cstring>
#include <filesystem>

std::string fileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

std::string refusalReason(std::string line, const std::string& path)
{
    for (const char* word : {"Error: ", "ERROR: "})
        if (line.rfind(word, 0) == 0)
            line.erase(0, std::strlen(word));
    const std::string name = fileName(path);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // The search goes on after each replacement: a path without a folder is its own name.
    for (const std::string& named : {path, folder.empty() ? std::string() : folder + "/"}) {
        // The full path gives way to its bare name, then any "folder/" left elsewhere goes: with
        // path "a/b.off", "a/b.off: bad" becomes "b.off: bad".
        const std::string replacement = named == path ? name : std::string();
        for (size_t at = named.empty() ? std::string::npos : line.find(named); at != std::string::npos;
             at = line.find(named, at + replacement.size()))
            line.replace(at, named.size(), replacement);
    }
    for (const std::string& lead : {"Cannot load the mesh " + name + ": ", name + ": "})
        if (line.rfind(lead, 0) == 0)
            line.erase(0, lead.size());
    for (const std::string& atLine : {name + ", line ", std::string("line ")})
        if (line.rfind(atLine, 0) == 0) {
            const size_t colon = line.find(": ", atLine.size());
            if (colon != std::string::npos)
                line = line.substr(colon + 2) + " (line " + line.substr(atLine.size(), colon - atLine.size()) + ")";
            break;
        }
    if (!line.empty())
        line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    return line;
}

std::string refusalStatus(const std::string& line, const std::string& path, const std::string& kept)
{
    const std::string name = fileName(path);
    const std::string why = refusalReason(line, path);
    std::string after = why.find(name) == std::string::npos ? name + " is not loaded" : "";
    if (!kept.empty() && why.find(kept) == std::string::npos)
        after += (after.empty() ? "" : ", ") + kept;
    return after.empty() ? why : why + "; " + after;
}
