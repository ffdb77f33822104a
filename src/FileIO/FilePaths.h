#pragma once
// The extension of a path's file name: from the name's last "." on, never a folder's.

#include <string>

// ".png" for "a.b/shot.png"; empty when the file name has no ".".
std::string fileNameExtension(const std::string& path);
// The path with suffix inserted before the file name's extension ("o/shot.png", "_MS" →
// "o/shot_MS.png"); unchanged when the name has no extension.
std::string withSuffixBeforeExtension(const std::string& path, const std::string& suffix);
