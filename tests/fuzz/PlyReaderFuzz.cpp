// The PLY library on any bytes. A failed read says why; a read that succeeds hands over every
// instance the header announced, each property either in the caller's record (converted to
// another type than the file's) or kept among the other properties, or, for an element read
// whole, in its records and one item array.

#include "FileIO/PlyReader.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each requested property has a slot of its own in the record: the value, list or string pointer
// first, a list's count after it.
constexpr int slotSize = 16;
constexpr int countOffsetInSlot = 8;

void freeRequestedArrays(const PlyElementInfo& element, const unsigned char* record)
{
    for (size_t p = 0; p < element.properties.size(); ++p) {
        const PlyPropertyInfo& prop = element.properties[p];
        if (!element.store[p] || prop.kind == PLY_SCALAR)
            continue;
        void* memory;
        std::memcpy(&memory, record + prop.offset, sizeof memory);
        std::free(memory);
    }
}

void checkRequestedLists(const PlyElementInfo& element, const unsigned char* record)
{
    for (size_t p = 0; p < element.properties.size(); ++p) {
        const PlyPropertyInfo& prop = element.properties[p];
        if (!element.store[p] || prop.kind != PLY_LIST)
            continue;
        int count;
        void* items;
        std::memcpy(&count, record + prop.countOffset, sizeof count);
        std::memcpy(&items, record + prop.offset, sizeof items);
        FUZZ_CHECK(count >= 0);
        FUZZ_CHECK((items != nullptr) == (count > 0));
    }
}

// Every second property of the element goes into the record, the rest into other properties;
// false (with the reader's reason) when the element cannot be read so.
bool readRequested(PlyInput& in, int index)
{
    PlyElementInfo& element = in.elements[index];
    const int count = ply_select_element(in, index);
    FUZZ_CHECK(count == element.count);
    const int propertyCount = static_cast<int>(element.properties.size());
    for (int p = 0; p < propertyCount; p += 2) {
        PlyPropertyInfo request;
        request.name = element.properties[p].name;
        request.kind = element.properties[p].kind;
        request.internalType = request.kind == PLY_STRING ? PLY_INT8 : PLY_FLOAT64;
        request.offset = p * slotSize;
        request.countInternalType = PLY_INT32;
        request.countOffset = p * slotSize + countOffsetInSlot;
        // A later property of the same name as an earlier one of another kind cannot be had.
        if (!ply_get_property(in, request))
            return false;
    }
    const int otherOffset = propertyCount * slotSize;
    const PlyOtherProps other = ply_describe_other_props(in, element.name, otherOffset);
    std::vector<unsigned char> record(otherOffset + sizeof(void*));
    for (int i = 0; i < count; ++i) {
        std::fill(record.begin(), record.end(), 0);
        if (!ply_read_instance(in, record.data()))
            return false;
        checkRequestedLists(element, record.data());
        freeRequestedArrays(element, record.data());
        if (element.otherOffset >= 0) {
            unsigned char* buffer;
            std::memcpy(&buffer, record.data() + element.otherOffset, sizeof buffer);
            ply_free_other_buffer(other, buffer);
        }
    }
    return true;
}

// Every second property that is not a string into records of the whole element at once, the
// items of its lists into one array; false (with the reader's reason) when it cannot be read so.
bool readWhole(PlyInput& in, int index)
{
    PlyElementInfo& element = in.elements[index];
    const int count = ply_select_element(in, index);
    const int propertyCount = static_cast<int>(element.properties.size());
    for (int p = 0; p < propertyCount; p += 2) {
        if (element.properties[p].kind == PLY_STRING)
            continue;
        PlyPropertyInfo request;
        request.name = element.properties[p].name;
        request.kind = element.properties[p].kind;
        request.internalType = PLY_FLOAT64;
        request.offset = p * slotSize;
        request.countInternalType = PLY_INT32;
        request.countOffset = p * slotSize + countOffsetInSlot;
        if (!ply_get_property(in, request))
            return false;
    }
    const size_t recordSize = std::max(1, propertyCount) * slotSize;
    std::vector<unsigned char> records(static_cast<size_t>(count) * recordSize);
    std::vector<unsigned char> items;
    if (!ply_read_element_records(in, records.data(), recordSize, items))
        return false;
    // The item array holds exactly the items the stored counts announce.
    size_t announced = 0;
    for (int i = 0; i < count; ++i)
        for (size_t p = 0; p < element.properties.size(); ++p) {
            if (!element.store[p] || element.properties[p].kind != PLY_LIST)
                continue;
            int listCount;
            std::memcpy(&listCount, records.data() + i * recordSize + element.properties[p].countOffset,
                        sizeof listCount);
            FUZZ_CHECK(listCount >= 0);
            announced += static_cast<size_t>(listCount) * sizeof(double);
        }
    FUZZ_CHECK(announced == items.size());
    return true;
}

bool readKept(PlyInput& in, int index)
{
    ply_select_element(in, index);
    if (!ply_get_other_properties(in))
        return false;
    FUZZ_CHECK(static_cast<int>(in.otherElements.back()->instances.size()) == in.elements[index].count);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzConsole console;
    const std::string path = writeFuzzFile("input.ply", std::string(reinterpret_cast<const char*>(data), size));
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    std::string error;
    const std::unique_ptr<PlyInput> in = ply_read_header(file.get(), error);
    if (!in) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (int e = 0; e < static_cast<int>(in->elements.size()); ++e) {
        const bool read = e % 3 == 0 ? readRequested(*in, e) : e % 3 == 1 ? readKept(*in, e) : readWhole(*in, e);
        if (!read) {
            FUZZ_CHECK(!in->error.empty());
            return 0;
        }
    }
    return 0;
}
