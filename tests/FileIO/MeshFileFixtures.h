#pragma once
// Small mesh files written by the tests themselves into a fresh temporary folder.

#include "FileIO/PlyReader.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// The data section of a PLY file in one encoding: ascii words and lines, or bytes in file order.
class PlyBody {
public:
    explicit PlyBody(int fileType) : fileType_(fileType) {}

    static const char* formatName(int fileType)
    {
        return fileType == PLY_ASCII ? "ascii" : fileType == PLY_BINARY_BE ? "binary_big_endian" : "binary_little_endian";
    }

    PlyBody& add(int type, double v)
    {
        if (fileType_ == PLY_ASCII) {
            char word[64];
            std::snprintf(word, sizeof word, "%.17g ", v);
            bytes += word;
            return *this;
        }
        unsigned char raw[8];
        switch (type) {
        case PLY_INT8: put(raw, static_cast<int8_t>(v)); break;
        case PLY_INT16: put(raw, static_cast<int16_t>(v)); break;
        case PLY_INT32: put(raw, static_cast<int32_t>(v)); break;
        case PLY_UINT8: put(raw, static_cast<uint8_t>(v)); break;
        case PLY_UINT16: put(raw, static_cast<uint16_t>(v)); break;
        case PLY_UINT32: put(raw, static_cast<uint32_t>(v)); break;
        case PLY_FLOAT32: put(raw, static_cast<float>(v)); break;
        default: put(raw, v); break;
        }
        const int size = ply_type_size(type);
        if (fileType_ == PLY_BINARY_BE)
            std::reverse(raw, raw + size);
        bytes.append(reinterpret_cast<const char*>(raw), size);
        return *this;
    }
    // A string property: one quoted word in ascii, a 32-bit length and the bytes in binary.
    PlyBody& text(const std::string& s)
    {
        if (fileType_ == PLY_ASCII) {
            bytes += "\"" + s + "\" ";
            return *this;
        }
        add(PLY_INT32, static_cast<double>(s.size()));
        bytes += s;
        return *this;
    }
    PlyBody& endLine()
    {
        if (fileType_ == PLY_ASCII)
            bytes += "\n";
        return *this;
    }

    std::string bytes;

private:
    template <class T>
    static void put(unsigned char* raw, T v)
    {
        std::memcpy(raw, &v, sizeof v);
    }
    int fileType_;
};
