#include "FileIO/wx/ImageFileWriter.h"

#include "FileIO/FilePaths.h"

#include "gui/console/ConsoleLog.h"

#include <wx/image.h>
#include <wx/log.h>

#include <cstring>

namespace {

void printToConsole(const char* message)
{
    consoleAppendLine(message);
}

struct Encoder {
    const char* extension;
    wxBitmapType type;
    wxImageHandler* (*makeHandler)();
};

// Without a wxWidgets application no handler is registered; each is added on first use.
const Encoder encoders[] = {
    {".png", wxBITMAP_TYPE_PNG, []() -> wxImageHandler* { return new wxPNGHandler; }},
    {".bmp", wxBITMAP_TYPE_BMP, []() -> wxImageHandler* { return new wxBMPHandler; }},
    {".jpg", wxBITMAP_TYPE_JPEG, []() -> wxImageHandler* { return new wxJPEGHandler; }},
};

} // namespace

ImageMessageHook imageMessageHook = printToConsole;

void writeImageFile(const std::string& path, const RGBImage& image)
{
    if (!image.isComplete()) {
        imageMessageHook("Error creating image!");
        return;
    }
    wxImage picture(image.width, image.height, false);
    if (!picture.IsOk()) {
        imageMessageHook("Error creating image!");
        return;
    }
    // wxImage rows run top-down; the buffer's run bottom-up.
    unsigned char* rows = picture.GetData();
    for (int i = 0; i < image.height; ++i)
        std::memcpy(rows + i * image.rowBytes(), image.pixels.data() + (image.height - 1 - i) * image.rowBytes(),
                    image.rowBytes());

    const std::string extension = fileNameExtension(path);
    for (const Encoder& encoder : encoders) {
        if (extension != encoder.extension)
            continue;
        if (!wxImage::FindHandler(encoder.type))
            wxImage::AddHandler(encoder.makeHandler());
        // wxWidgets would log its own errors, possibly in a dialog; the hook reports instead.
        const wxLogNull quiet;
        if (!picture.SaveFile(wxString::FromUTF8(path.c_str()), encoder.type))
            imageMessageHook("Error saving image!");
        return;
    }
    imageMessageHook("Invalid image format!");
}
