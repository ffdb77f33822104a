#pragma once
// Binary PPM ("P6") images: header "P6\n<width> <height>\n255\n", then the rows, top row first.
// The buffer's rows are bottom-up, so rows are written and read in reverse.

#include "FileIO/RGBImage.h"

#include <string>

// Largest width or height read; larger headers are refused before anything is allocated.
constexpr int maxPPMDimension = 32768;

// Writes a complete image; false, with a console line, when the image is incomplete or the
// file cannot be created or written.
bool writePPM(const RGBImage& image, const std::string& path);
// Reads a "P6" file with maximum value 255, a single whitespace after it and no comment lines.
// Transactional: on any error one console line, false, and the image unchanged.
bool readPPM(RGBImage& image, const std::string& path);
