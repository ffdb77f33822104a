#pragma once
// What the frame's status bar says of a file an open command refused: the reason a reader or the
// tetrahedralisation gave, first, and the file named once, by its name.

#include <string>

// The file name of a path ("a/b.off" gives "b.off").
std::string fileName(const std::string& path);

// What said line of a file it refused, as a sentence for the status bar, where the file is named
// once and by name, after the reason: the words that mark an error line, the file's folder, and a
// "<file>: " or "Cannot load the mesh <file>: " before the reason go, and the line of a
// "<file>, line N: " or "line N: " before it follows it. The caller adds what became of the file
// unless the reason names it.
std::string refusalReason(std::string line, const std::string& path);

// The status line of a file refused with what said line: the reason, that the file is not loaded
// unless the reason names it, and what is kept, unless the reason says it.
std::string refusalStatus(const std::string& line, const std::string& path, const std::string& kept = {});
