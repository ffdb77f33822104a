#pragma once
// Saves the system's RGB pixel buffers as PNG, BMP or JPEG files through wxImage. It lives apart
// from the file formats because it needs wxWidgets and they do not: only the views and the shell,
// which use wxWidgets anyway, link it.

#include "FileIO/RGBImage.h"

#include <string>

// Receives the writer's error messages; the console by default. Never a modal box, so a headless
// run cannot block.
using ImageMessageHook = void (*)(const char* message);
extern ImageMessageHook imageMessageHook;

// Saves the image in the format named by the file's extension, compared case-sensitively with
// ".png", ".bmp" and ".jpg". Reports "Error creating image!" for an incomplete image, "Invalid
// image format!" for any other extension, and "Error saving image!" when the encoder fails.
void writeImageFile(const std::string& path, const RGBImage& image);
