#pragma once
// Value coding shared by the PLY reader's parts (header, per-instance and whole-element reading):
// messages, conversions between the file's items and PlyValue, and pointers stored in records.

#include "FileIO/PlyReader.h"
#include "gui/console/ConsoleLog.h"
#include "math/Preconditions.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace PlyCoding {

constexpr bool hostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

inline std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* pattern, ...)
{
    char text[consoleMaxMessage + 1];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Float items truncate toward zero; out-of-range values saturate instead of being undefined.
inline int truncateToInt(double d)
{
    if (!(d == d))
        return 0;
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(d);
}

inline unsigned truncateToUnsigned(double d)
{
    if (!(d > 0.0))
        return static_cast<unsigned>(truncateToInt(d));
    if (d >= static_cast<double>(UINT_MAX))
        return UINT_MAX;
    return static_cast<unsigned>(d);
}

// Values beyond single precision become infinite rather than undefined.
inline float toFloat(double d)
{
    if (d > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

inline PlyValue fromInt(int i)
{
    return {i, static_cast<unsigned>(i), static_cast<double>(i)};
}

inline PlyValue fromUnsigned(unsigned u)
{
    return {static_cast<int>(u), u, static_cast<double>(u)};
}

inline PlyValue fromDouble(double d)
{
    return {truncateToInt(d), truncateToUnsigned(d), d};
}

inline void storePointer(unsigned char* destination, void* pointer)
{
    std::memcpy(destination, &pointer, sizeof pointer);
}

inline void* loadPointer(const unsigned char* source)
{
    void* pointer;
    std::memcpy(&pointer, source, sizeof pointer);
    return pointer;
}

inline bool needsSwap(const PlyInput& in)
{
    return (in.fileType == PLY_BINARY_LE) != hostIsLittleEndian;
}

// Calls use(T(), convert) with the C++ type of a PLY type code and the function that makes a
// PlyValue of it; false for a code outside 1 to 8.
template <class Use>
bool withItemType(int type, Use use)
{
    switch (type) {
    case PLY_INT8: return use(int8_t(), fromInt);
    case PLY_INT16: return use(int16_t(), fromInt);
    case PLY_INT32: return use(int32_t(), fromInt);
    case PLY_UINT8: return use(uint8_t(), fromUnsigned);
    case PLY_UINT16: return use(uint16_t(), fromUnsigned);
    case PLY_UINT32: return use(uint32_t(), fromUnsigned);
    case PLY_FLOAT32: return use(float(), fromDouble);
    case PLY_FLOAT64: return use(double(), fromDouble);
    default: return false;
    }
}

// The value of one item of the type in host byte order; the type must be valid.
inline PlyValue decodeItem(const unsigned char* bytes, int type)
{
    PlyValue value;
    const bool known = withItemType(type, [&](auto raw, auto convert) {
        std::memcpy(&raw, bytes, sizeof raw);
        value = convert(raw);
        return true;
    });
    QUON_PRECONDITION(known);
    return value;
}

// The value of one item in the file's byte order.
inline PlyValue decodeFileItem(const unsigned char* bytes, int type, bool swap)
{
    if (!swap)
        return decodeItem(bytes, type);
    unsigned char host[8];
    const int size = ply_type_size(type);
    std::memcpy(host, bytes, size);
    if (swap)
        std::reverse(host, host + size);
    return decodeItem(host, type);
}

} // namespace PlyCoding
