// Reading a whole PLY element at once into an array of records and one array of list items:
// binary instances parsed straight from the read buffer, ascii ones through the instance reader.

#include "FileIO/PlyReader.h"
#include "FileIO/PlyValueCoding.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using namespace PlyCoding;

namespace {

// One stored scalar of a run: copied as bytes when the file already holds it as wanted (runs
// of such scalars, adjacent in the file and in the record, are one copy), converted otherwise.
struct ScalarPiece {
    size_t from;
    size_t to;
    size_t bytes;
    int externalType;
    int internalType;
    bool copy;
};

// What the bulk read does per instance, in file order: a run of consecutive scalars read in
// one go, or one list or string property.
struct BulkStep {
    size_t runBytes = 0;
    std::vector<ScalarPiece> pieces;
    const PlyPropertyInfo* prop = nullptr;
    bool store = false;
    // A list's, or a string's, length and items: types and sizes in the file and requested.
    int lengthType = PLY_INVALID;
    size_t lengthSize = 0;
    int itemType = PLY_INVALID;
    size_t itemSize = 0;
    size_t storedItemSize = 0;
    // The length is stored as the file holds it: a copy of its bytes.
    bool copyLength = false;
};

std::vector<BulkStep> planBulkRead(const PlyElementInfo& element, bool swap)
{
    std::vector<BulkStep> steps;
    for (size_t p = 0; p < element.properties.size(); ++p) {
        const PlyPropertyInfo& prop = element.properties[p];
        const bool store = element.store[p] != 0;
        if (prop.kind != PLY_SCALAR) {
            BulkStep step;
            step.prop = &prop;
            step.store = store;
            step.lengthType = prop.kind == PLY_LIST ? prop.countExternalType : PLY_INT32;
            step.lengthSize = ply_type_size(step.lengthType);
            step.itemType = prop.kind == PLY_LIST ? prop.externalType : PLY_INT8;
            step.itemSize = ply_type_size(step.itemType);
            step.storedItemSize = ply_type_size(prop.internalType);
            step.copyLength = prop.kind == PLY_LIST && prop.countInternalType == step.lengthType && !swap;
            steps.push_back(step);
            continue;
        }
        if (steps.empty() || steps.back().prop)
            steps.emplace_back();
        BulkStep& run = steps.back();
        const size_t size = ply_type_size(prop.externalType);
        if (store) {
            const bool copy = prop.externalType == prop.internalType && !swap;
            ScalarPiece* last = run.pieces.empty() ? nullptr : &run.pieces.back();
            if (copy && last && last->copy && last->from + last->bytes == run.runBytes &&
                last->to + last->bytes == static_cast<size_t>(prop.offset))
                last->bytes += size;
            else
                run.pieces.push_back(
                    {run.runBytes, static_cast<size_t>(prop.offset), size, prop.externalType, prop.internalType, copy});
        }
        run.runBytes += size;
    }
    return steps;
}

// A copy of the few bytes of one instance or one short list: sizes known here become plain
// moves, which a general memcpy call is many times slower than at this length.
inline void copyBytes(unsigned char* destination, const unsigned char* source, size_t bytes)
{
    if (bytes == 12)
        std::memcpy(destination, source, 12);
    else if (bytes == 4)
        std::memcpy(destination, source, 4);
    else if (bytes == 8)
        std::memcpy(destination, source, 8);
    else
        std::memcpy(destination, source, bytes);
}

// Converts count items of the file at source into the requested type at destination.
inline void convertItems(const unsigned char* source, int externalType, unsigned char* destination, int internalType,
                         size_t count, bool swap)
{
    const size_t from = ply_type_size(externalType);
    if (externalType == internalType && !swap) {
        copyBytes(destination, source, count * from);
        return;
    }
    const size_t to = ply_type_size(internalType);
    for (size_t k = 0; k < count; ++k)
        store_item(destination + k * to, internalType, decodeFileItem(source + k * from, externalType, swap));
}

// Reads the instances of a binary element into records. Whole instances are parsed straight
// from the read buffer; an instance across the buffer's end, or larger than the buffer, goes
// step by step through peek and skip.
class BinaryRecordReader {
public:
    BinaryRecordReader(PlyInput& in, const PlyElementInfo& element, std::vector<unsigned char>& listItems)
        : in_(in), element_(element), swap_(needsSwap(in)), steps_(planBulkRead(element, swap_)), items_(listItems),
          itemsEnd_(listItems.size())
    {
    }
    ~BinaryRecordReader() { items_.resize(itemsEnd_); }

    bool read(unsigned char* records, size_t recordSize)
    {
        reserveItems();
        int i = 0;
        while (i < element_.count) {
            size_t available = 0;
            const unsigned char* window = in_.peekBuffered(available);
            const long long left = in_.bytesLeft();
            size_t at = 0;
            for (; i < element_.count; ++i) {
                const size_t itemsBefore = itemsEnd_;
                const Parse parsed =
                    parseInWindow(records + static_cast<size_t>(i) * recordSize, window, available, at, left);
                if (parsed == Parse::failed)
                    return false;
                if (parsed == Parse::incomplete) {
                    itemsEnd_ = itemsBefore;
                    break;
                }
            }
            in_.skip(at);
            if (i < element_.count && !readStepByStep(records + static_cast<size_t>(i++) * recordSize))
                return false;
        }
        return true;
    }

private:
    enum class Parse { done, incomplete, failed };

    bool fail(std::string message)
    {
        in_.error = std::move(message);
        return false;
    }
    bool endOfFile() { return fail(format("unexpected end of file in element '%s'", element_.name.c_str())); }
    bool pastTheEnd(const PlyPropertyInfo& prop)
    {
        return fail(format("a %s of element '%s' runs past the end of the file",
                           prop.kind == PLY_LIST ? "list" : "string", element_.name.c_str()));
    }

    // Room for all the items the element's lists can hold, at most what the rest of the file
    // holds: one allocation instead of a doubling for each.
    void reserveItems()
    {
        const long long left = in_.bytesLeft();
        long long bound = 0;
        for (const BulkStep& step : steps_)
            if (step.prop && step.store)
                bound = std::max<long long>(bound, left / static_cast<long long>(step.itemSize) *
                                                       static_cast<long long>(step.storedItemSize));
        if (left >= 0 && bound > 0)
            items_.resize(itemsEnd_ + static_cast<size_t>(bound));
    }

    // Room for bytes more list items, by doubling: lists are short, and growing the array for
    // each one would cost more than reading it.
    unsigned char* appendItems(size_t bytes)
    {
        if (items_.size() - itemsEnd_ < bytes)
            items_.resize(std::max(2 * items_.size(), itemsEnd_ + bytes));
        itemsEnd_ += bytes;
        return items_.data() + itemsEnd_ - bytes;
    }

    void storeRun(const BulkStep& step, const unsigned char* source, unsigned char* record) const
    {
        for (const ScalarPiece& piece : step.pieces) {
            if (piece.copy)
                copyBytes(record + piece.to, source + piece.from, piece.bytes);
            else
                store_item(record + piece.to, piece.internalType,
                           decodeFileItem(source + piece.from, piece.externalType, swap_));
        }
    }

    // Checks a list or string length read at the file position where `left` bytes remain after it.
    bool lengthFits(const BulkStep& step, const PlyValue& length, long long left)
    {
        if (length.i < 0)
            return fail(format("negative %s %d in element '%s'",
                               step.prop->kind == PLY_LIST ? "list count" : "string length", length.i,
                               element_.name.c_str()));
        if (left >= 0 && static_cast<long long>(length.i) * static_cast<long long>(step.itemSize) > left)
            return pastTheEnd(*step.prop);
        return true;
    }

    // Where the list's items go, with its count (read from lengthBytes) stored; null for a
    // property nobody requested.
    unsigned char* listDestination(const BulkStep& step, const unsigned char* lengthBytes, const PlyValue& length,
                                   unsigned char* record)
    {
        if (!step.store)
            return nullptr;
        if (step.copyLength)
            std::memcpy(record + step.prop->countOffset, lengthBytes, step.lengthSize);
        else
            store_item(record + step.prop->countOffset, step.prop->countInternalType, length);
        return appendItems(static_cast<size_t>(length.i) * step.storedItemSize);
    }

    // One instance from window[at, available), advancing at past it when it lies there whole;
    // leftAtWindow bytes of the file follow the window's start.
    Parse parseInWindow(unsigned char* record, const unsigned char* window, size_t available, size_t& at,
                        long long leftAtWindow)
    {
        size_t p = at;
        for (const BulkStep& step : steps_) {
            if (!step.prop) {
                if (available - p < step.runBytes)
                    return Parse::incomplete;
                storeRun(step, window + p, record);
                p += step.runBytes;
                continue;
            }
            if (available - p < step.lengthSize)
                return Parse::incomplete;
            const PlyValue length = decodeFileItem(window + p, step.lengthType, swap_);
            p += step.lengthSize;
            if (!lengthFits(step, length, leftAtWindow < 0 ? -1 : leftAtWindow - static_cast<long long>(p)))
                return Parse::failed;
            const size_t bytes = static_cast<size_t>(length.i) * step.itemSize;
            if (available - p < bytes)
                return Parse::incomplete;
            if (unsigned char* destination = listDestination(step, window + p - step.lengthSize, length, record))
                convertItems(window + p, step.itemType, destination, step.prop->internalType, length.i, swap_);
            p += bytes;
        }
        at = p;
        return Parse::done;
    }

    // One instance through peek and skip, its lists a buffer-full at a time.
    bool readStepByStep(unsigned char* record)
    {
        for (const BulkStep& step : steps_) {
            if (!step.prop) {
                const unsigned char* source = in_.peek(step.runBytes);
                if (!source)
                    return endOfFile();
                storeRun(step, source, record);
                in_.skip(step.runBytes);
                continue;
            }
            const unsigned char* source = in_.peek(step.lengthSize);
            if (!source)
                return endOfFile();
            unsigned char lengthBytes[16];
            std::memcpy(lengthBytes, source, step.lengthSize);
            const PlyValue length = decodeFileItem(source, step.lengthType, swap_);
            in_.skip(step.lengthSize);
            if (!lengthFits(step, length, in_.bytesLeft()))
                return false;
            unsigned char* destination = listDestination(step, lengthBytes, length, record);
            const size_t perChunk = in_.bufferCapacity() / step.itemSize;
            for (size_t count = static_cast<size_t>(length.i); count > 0;) {
                const size_t n = std::min(count, perChunk);
                const unsigned char* items = in_.peek(n * step.itemSize);
                if (!items)
                    return endOfFile();
                if (destination) {
                    convertItems(items, step.itemType, destination, step.prop->internalType, n, swap_);
                    destination += n * step.storedItemSize;
                }
                in_.skip(n * step.itemSize);
                count -= n;
            }
        }
        return true;
    }

    PlyInput& in_;
    const PlyElementInfo& element_;
    const bool swap_;
    const std::vector<BulkStep> steps_;
    std::vector<unsigned char>& items_;
    size_t itemsEnd_;
};

// Ascii lines go through the instance reader; each stored list then moves to listItems.
bool readAsciiRecords(PlyInput& in, const PlyElementInfo& element, unsigned char* records, size_t recordSize,
                      std::vector<unsigned char>& listItems)
{
    for (int i = 0; i < element.count; ++i) {
        unsigned char* const record = records + static_cast<size_t>(i) * recordSize;
        if (!ply_get_element(in, record))
            return false;
        for (size_t p = 0; p < element.properties.size(); ++p) {
            const PlyPropertyInfo& prop = element.properties[p];
            if (!element.store[p] || prop.kind != PLY_LIST)
                continue;
            auto* items = static_cast<unsigned char*>(loadPointer(record + prop.offset));
            const size_t bytes = static_cast<size_t>(decodeItem(record + prop.countOffset, prop.countInternalType).i) *
                                 ply_type_size(prop.internalType);
            if (items)
                listItems.insert(listItems.end(), items, items + bytes);
            std::free(items);
            storePointer(record + prop.offset, nullptr);
        }
    }
    return true;
}

} // namespace

bool ply_read_element_records(PlyInput& in, void* records, size_t recordSize, std::vector<unsigned char>& listItems)
{
    const PlyElementInfo& element = in.elements.at(in.currentElement);
    if (element.otherOffset >= 0) {
        in.error = format("other properties of element '%s' are kept only instance by instance", element.name.c_str());
        return false;
    }
    for (size_t p = 0; p < element.properties.size(); ++p) {
        if (element.store[p] && element.properties[p].kind == PLY_STRING) {
            in.error = format("string property '%s' of element '%s' is read only instance by instance",
                              element.properties[p].name.c_str(), element.name.c_str());
            return false;
        }
    }
    auto* const base = static_cast<unsigned char*>(records);
    return in.fileType == PLY_ASCII ? readAsciiRecords(in, element, base, recordSize, listItems)
                                    : BinaryRecordReader(in, element, listItems).read(base, recordSize);
}
