#pragma once
// What a PLY header announces, read with the PLY library alone, to hold the mesh readers to it.

#include "FileIO/PlyReader.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

struct PlyAnnouncement {
    bool headerRead = false;
    long long vertices = 0; // over every element named "vertex"
    // Over every element named "face" with a corner list ("vertex_indices" or "vertex_index"): one
    // without holds nothing the mesh readers can take for faces.
    long long faces = 0;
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
        else if (element.name == "face" &&
                 std::any_of(element.properties.begin(), element.properties.end(), [](const PlyPropertyInfo& p) {
                     return p.name == "vertex_indices" || p.name == "vertex_index";
                 }))
            announced.faces += element.count;
    }
    return announced;
}
