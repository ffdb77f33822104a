/*
 * Locates a file name's last dot, ignoring dots in folder names, and uses it both to cut out the
 * extension and to splice a suffix in before it.
 */
#include "FileIO/FilePaths.h"

namespace {

std::string::size_type extensionStart(const std::string& path)
{
    const std::string::size_type nameStart = path.find_last_of("/\\");
    const std::string::size_type dot = path.find_last_of('.');
    // In "a.b/shot" the dot at 1 lies before the slash at 3, so the name has no extension.
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart))
        return std::string::npos;
    return dot;
}

} // namespace

std::string fileNameExtension(const std::string& path)
{
    const std::string::size_type dot = extensionStart(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string withSuffixBeforeExtension(const std::string& path, const std::string& suffix)
{
    const std::string::size_type dot = extensionStart(path);
    if (dot == std::string::npos)
        return path;
    return path.substr(0, dot) + suffix + path.substr(dot);
}
