#pragma once
// The numbers of the text formats, each parsed from one whole token: a token is a number only when
// all of it is one (white space around it aside), so a word never reads as 0, a number never runs
// on into the next token, and an index past the integer's range is refused instead of wrapping.

#include <string>
#include <string_view>

// "%f" of the C library reads single precision; only ".tetfield" keeps doubles.
enum class Precision { single, full };

// A finite number, rounded to single precision as strtof rounds when asked; a value beyond the
// precision's range counts as not finite.
bool parseNumber(std::string_view token, Precision precision, double& value);
// Any number the C library reads from the whole token, infinities and NaN too: for formats whose
// binary form may carry them as well.
bool parseAnyNumber(std::string_view token, Precision precision, double& value);
// A decimal integer within the range of the type.
bool parseInteger(std::string_view token, long& value);
bool parseInteger(std::string_view token, int& value);

// A file's text for a reader's message: every byte that is not printable ASCII shown escaped
// ("\t", "\xef"), so that a message never carries a file's control or stray bytes.
std::string escapedText(std::string_view text);
// The token in double quotes for a reader's message, escaped and a long one cut.
std::string quotedToken(std::string_view token);
// A reader's reason for a token parseNumber refused: "<token> is not a number", or "... is not a
// finite number" for one that parses beyond the range; and for one parseInteger refused: "... is
// not an integer", or "... is out of range" for digits beyond the type.
std::string notANumber(std::string_view token, Precision precision);
std::string notAnInteger(std::string_view token);
