#pragma once
// What a PLY header announces, read with the PLY library alone, to hold the mesh readers to it.

#include "FileIO/PlyReader.h"

#include <cstdio>
#include <memory>
#include <string>

struct PlyAnnouncement {
    bool headerRead = false;
    long long vertices = 0; // over every element named "vertex"
    long long faces = 0;    // over every element named "face"
};

inline PlyAnnouncement announcedByHeader(const std::string& path)
{
    PlyAnnouncement announced;
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    std::string error;
    const std::unique_ptr<PlyInput> in = ply_read_header(file.get(), error);
    if (!in)
        return announced;
    announced.headerRead = true;
    for (const PlyElementInfo& element : in->elements) {
        if (element.name == "vertex")
            announced.vertices += element.count;
        else if (element.name == "face")
            announced.faces += element.count;
    }
    return announced;
}
