// Reading PLY element instances one by one, ascii or binary, into the caller's records and the
// other-properties buffers, and converting single items between the file's and the record's types.

#include "FileIO/NumberTokens.h"
#include "FileIO/PlyReader.h"
#include "FileIO/PlyValueCoding.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace PlyCoding;

namespace {

// Memory an instance has handed out so far, taken back when the instance fails half-way.
class InstanceAllocations {
public:
    // Allocates a zero-filled block and, on success, records it together with the slot whose
    // pointer was set, so release can undo both; on failure it returns null, records nothing and
    // leaves the slot untouched.
    void* allocate(size_t bytes, unsigned char* slot)
    {
        // calloc zero-fills, so a string copy ends with a zero byte and any buffer bytes that are
        // never written read as zero.
        void* memory = std::calloc(1, bytes);
        if (memory) {
            entries_.push_back({memory, slot});
            storePointer(slot, memory);
        }
        return memory;
    }
    // Clears every slot first: some slots lie inside blocks that are freed afterwards.
    void release()
    {
        for (const Entry& e : entries_)
            storePointer(e.slot, nullptr);
        for (const Entry& e : entries_)
            std::free(e.memory);
        entries_.clear();
    }

private:
    // One handed-out block and the slot that holds its pointer: a place in the caller's record or
    // inside another block.
    struct Entry {
        void* memory;
        unsigned char* slot;
    };
    // Instances rarely allocate more than a few blocks; those stay off the heap.
    boost::container::small_vector<Entry, 4> entries_;
};

// Item sources for one instance: words of an ascii line, or bytes of a binary file.
class AsciiItems {
public:
    // Only references are held, so the words and the element must outlive the object; next_ counts
    // the words consumed so far.
    AsciiItems(const std::vector<std::string>& words, const PlyElementInfo& element) : words_(words), element_(element)
    {
    }
    // Consumes one word and converts it; a failure message tells a type code outside 1 to 8 apart
    // from a word that does not parse, with float wording for float32 and float64 and integer
    // wording otherwise.
    bool item(PlyInput& in, int type, PlyValue& value)
    {
        if (!haveWords(in, 1))
            return false;
        const std::string& word = words_[next_++];
        if (get_ascii_item(word, type, value))
            return true;
        if (type < PLY_INT8 || type > PLY_FLOAT64)
            in.error = format("get_ascii_item: bad type = %d", type);
        else
            in.error = format("line %d of element '%s': %s", in.lineNumber, element_.name.c_str(),
                              (type >= PLY_FLOAT32 ? notANumber(word, Precision::full) : notAnInteger(word)).c_str());
        return false;
    }
    // Each list item in ascii is one word, so a list needs count more words whatever the item
    // type.
    bool listFits(PlyInput& in, int count, int /*itemType*/) { return haveWords(in, count); }
    // A string property in ascii is a single word; a quoted word has already been joined by
    // ply_read_words.
    bool text(PlyInput& in, std::string& word)
    {
        if (!haveWords(in, 1))
            return false;
        word = words_[next_++];
        return true;
    }

private:
    bool haveWords(PlyInput& in, size_t count)
    {
        // The subtraction cannot wrap because next_ only advances after this check succeeds. With
        // 3 words, next_ at 2 and count 2, only 1 word is left and the check fails.
        if (words_.size() - next_ >= count)
            return true;
        in.error = format("line %d of element '%s' has too few words", in.lineNumber, element_.name.c_str());
        return false;
    }
    const std::vector<std::string>& words_;
    const PlyElementInfo& element_;
    size_t next_ = 0;
};

class BinaryItems {
public:
    explicit BinaryItems(const PlyElementInfo& element) : element_(element) {}
    bool item(PlyInput& in, int type, PlyValue& value)
    {
        // get_binary_item writes its own message for a bad type code; when it leaves none, the
        // failure is taken as running out of bytes.
        if (get_binary_item(in, type, value))
            return true;
        if (in.error.empty())
            in.error = format("unexpected end of file in element '%s'", element_.name.c_str());
        return false;
    }
    bool listFits(PlyInput& in, int count, int itemType)
    {
        // The count is widened before the multiplication so the product cannot overflow int. A
        // count of 2^30 float64 items gives 2^33 bytes, which is refused unless the file holds
        // that many.
        return fits(in, static_cast<long long>(count) * ply_type_size(itemType), "list");
    }
    bool text(PlyInput& in, std::string& word)
    {
        PlyValue length;
        // A binary string is an int32 length, in the file's byte order, followed by that many
        // bytes.
        if (!item(in, PLY_INT32, length))
            return false;
        if (length.i < 0) {
            in.error = format("negative string length %d in element '%s'", length.i, element_.name.c_str());
            return false;
        }
        // The length is weighed against the rest of the file before the resize, so a huge length
        // fails with a message instead of allocating.
        if (!fits(in, length.i, "string"))
            return false;
        word.resize(static_cast<size_t>(length.i));
        if (!in.readBytes(word.data(), word.size())) {
            in.error = format("unexpected end of file in element '%s'", element_.name.c_str());
            return false;
        }
        return true;
    }

private:
    // A file that cannot seek has bytesLeft -1 and passes the check, because nothing can be
    // weighed. A negative byte count is always refused.
    bool fits(PlyInput& in, long long bytes, const char* what)
    {
        const long long left = in.bytesLeft();
        if (bytes >= 0 && (left < 0 || bytes <= left))
            return true;
        in.error = format("a %s of element '%s' runs past the end of the file", what, element_.name.c_str());
        return false;
    }
    const PlyElementInfo& element_;
};

// Reads the properties of one instance in header order; requested ones go into the record,
// the rest into the other-properties buffer when there is one, and are skipped otherwise.
template <class Items>
bool readInstance(PlyInput& in, void* record, Items& items)
{
    // ply_get_element and ply_get_element_binary have already looked this index up with at().
    const PlyElementInfo& element = in.elements[in.currentElement];
    unsigned char* const base = static_cast<unsigned char*>(record);
    InstanceAllocations allocations;
    unsigned char* other = nullptr;
    // The other-properties buffer is allocated first and its pointer placed at otherOffset of the
    // record, so unrequested properties have a place. Its size, otherSize, comes from
    // ply_describe_other_props.
    if (element.otherOffset >= 0) {
        other = static_cast<unsigned char*>(allocations.allocate(element.otherSize, base + element.otherOffset));
        if (!other) {
            in.error = format("Memory allocation bombed on line %d in %s", __LINE__, __FILE__);
            return false;
        }
    }
    // Every failure after an allocation passes through fail. It nulls every pointer slot written
    // so far and frees the blocks, so the record keeps no pointers to freed memory.
    auto fail = [&allocations]() {
        allocations.release();
        return false;
    };
    for (size_t p = 0; p < element.properties.size(); ++p) {
        const PlyPropertyInfo& prop = element.properties[p];
        // A requested property goes at its offset in the caller's record, an unrequested one at
        // its offset in the other buffer. When there is no buffer, the item is still read so the
        // input stays in step.
        unsigned char* const destination = element.store[p] ? base : other;
        PlyValue value;
        if (prop.kind == PLY_SCALAR) {
            if (!items.item(in, prop.externalType, value))
                return fail();
            if (destination && !store_item(destination + prop.offset, prop.internalType, value)) {
                in.error = format("store_item: bad type = %d", prop.internalType);
                return fail();
            }
        } else if (prop.kind == PLY_LIST) {
            if (!items.item(in, prop.countExternalType, value))
                return fail();
            const int count = value.i;
            if (count < 0) {
                in.error = format("negative list count %d in element '%s'", count, element.name.c_str());
                return fail();
            }
            // The count is checked against what the input can still hold before any list memory is
            // allocated.
            if (!items.listFits(in, count, prop.externalType))
                return fail();
            unsigned char* list = nullptr;
            if (destination) {
                if (!store_item(destination + prop.countOffset, prop.countInternalType, value)) {
                    in.error = format("store_item: bad type = %d", prop.countInternalType);
                    return fail();
                }
                // Nulling the slot first means an empty list (count 0) leaves null rather than
                // whatever the record held before.
                storePointer(destination + prop.offset, nullptr);
                if (count > 0) {
                    const size_t itemSize = ply_type_size(prop.internalType);
                    list = static_cast<unsigned char*>(
                        allocations.allocate(itemSize * static_cast<size_t>(count), destination + prop.offset));
                    if (!list) {
                        in.error = format("Memory allocation bombed on line %d in %s", __LINE__, __FILE__);
                        return fail();
                    }
                }
            }
            // The item size is taken again here because the items must be consumed even when list
            // is null.
            const size_t itemSize = ply_type_size(prop.internalType);
            for (int k = 0; k < count; ++k) {
                if (!items.item(in, prop.externalType, value))
                    return fail();
                // Item k goes at k * itemSize in the requested type. For example, the third uint16
                // item lands at byte 4.
                if (list && !store_item(list + k * itemSize, prop.internalType, value)) {
                    in.error = format("store_item: bad type = %d", prop.internalType);
                    return fail();
                }
            }
        } else {
            std::string word;
            if (!items.text(in, word))
                return fail();
            if (destination) {
                // word.size() + 1 zero-filled bytes leave a zero after the copied text, so even an
                // empty word yields a one-byte terminated string.
                char* copy = static_cast<char*>(allocations.allocate(word.size() + 1, destination + prop.offset));
                if (!copy) {
                    in.error = format("Memory allocation bombed on line %d in %s", __LINE__, __FILE__);
                    return fail();
                }
                std::memcpy(copy, word.data(), word.size());
            }
        }
    }
    return true;
}

} // namespace

bool ply_get_element(PlyInput& in, void* record)
{
    // std::vector::at throws for an index outside the list, such as the -1 before any element is
    // selected.
    const PlyElementInfo& element = in.elements.at(in.currentElement);
    // With the limit SIZE_MAX - 1, readLine's maxLength + 1 still fits in size_t, and data lines
    // are never cut.
    if (!in.readLine(in.asciiLine, SIZE_MAX - 1)) {
        in.error = "ply_get_element: unexpected end of file";
        return false;
    }
    // Each instance is one line, split into the reused in.asciiWords storage.
    ply_read_words(in.asciiLine, in.asciiWords);
    AsciiItems items(in.asciiWords, element);
    return readInstance(in, record, items);
}

bool ply_get_element_binary(PlyInput& in, void* record)
{
    BinaryItems items(in.elements.at(in.currentElement));
    return readInstance(in, record, items);
}

bool ply_read_instance(PlyInput& in, void* record)
{
    // Any file type other than ascii goes to the binary reader; byte order is handled inside
    // get_binary_item.
    return in.fileType == PLY_ASCII ? ply_get_element(in, record) : ply_get_element_binary(in, record);
}

bool ply_get_other_properties(PlyInput& in)
{
    PlyElementInfo& element = in.elements.at(in.currentElement);
    // The whole element is kept: nothing of it goes into a caller's record.
    std::fill(element.store.begin(), element.store.end(), 0);
    // The layout is placed at offset 0 and a local pointer serves as the record, so each
    // instance's other-properties buffer pointer lands in buffer. An element with no properties
    // gets otherOffset -1 and keeps null instances.
    auto kept = std::make_unique<PlyOtherElement>();
    kept->name = element.name;
    kept->count = element.count;
    kept->props = ply_describe_other_props(in, element.name, 0);
    // The count has already been weighed against the file size in ply_read_header.
    kept->instances.reserve(element.count);
    for (int i = 0; i < element.count; ++i) {
        unsigned char* buffer = nullptr;
        // readInstance has already freed the failing instance's blocks, and kept's destructor
        // frees the earlier instances when it goes out of scope.
        if (!ply_read_instance(in, &buffer))
            return false;
        kept->instances.push_back(buffer);
    }
    in.otherElements.push_back(std::move(kept));
    return true;
}

// Types up to uint16 accept any integer within int; store_item narrows the value when it is
// written.
bool get_ascii_item(const std::string& word, int type, PlyValue& value)
{
    switch (type) {
    case PLY_INT8:
    case PLY_INT16:
    case PLY_INT32:
    case PLY_UINT8:
    case PLY_UINT16: {
        int v = 0;
        if (!parseInteger(word, v))
            return false;
        value = fromInt(v);
        return true;
    }
    // Parsed as long and then bounded to 0..UINT_MAX, so "4294967295" is accepted and "-1" is
    // refused.
    case PLY_UINT32: {
        long v = 0;
        if (!parseInteger(word, v) || v < 0 || v > static_cast<long>(UINT_MAX))
            return false;
        value = fromUnsigned(static_cast<unsigned>(v));
        return true;
    }
    // Both float types are parsed at full precision and held as double; float32 is narrowed later
    // in store_item.
    case PLY_FLOAT32:
    case PLY_FLOAT64: {
        double v = 0.0;
        if (!parseAnyNumber(word, Precision::full, v))
            return false;
        value = fromDouble(v);
        return true;
    }
    default: return false;
    }
}

bool get_binary_item(PlyInput& in, int type, PlyValue& value)
{
    const bool swap = needsSwap(in);
    bool known = false;
    // Each type reads its own size, known at compile time: this runs once per item of every
    // instance.
    const bool read = withItemType(type, [&](auto raw, auto convert) {
        // known is set only when withItemType calls the lambda, which tells an unknown type code
        // apart from a short read.
        known = true;
        unsigned char bytes[sizeof raw];
        if (!in.readBytes(bytes, sizeof raw))
            return false;
        // The bytes are reversed when the file's byte order differs from the machine's.
        if (swap)
            std::reverse(bytes, bytes + sizeof raw);
        // Copying into raw instead of casting the bytes avoids alignment and aliasing problems.
        std::memcpy(&raw, bytes, sizeof raw);
        value = convert(raw);
        return true;
    });
    if (!known)
        in.error = format("get_binary_item: bad type = %d", type);
    return read;
}

bool store_item(void* destination, int type, const PlyValue& value)
{
    // memcpy also allows a destination that is unaligned inside a record or buffer.
    auto put = [destination](auto v) { std::memcpy(destination, &v, sizeof v); };
    switch (type) {
    // Signed types take value.i, unsigned ones value.u and floats value.d; each is cast to the
    // exact width of the slot.
    case PLY_INT8: put(static_cast<int8_t>(value.i)); return true;
    case PLY_INT16: put(static_cast<int16_t>(value.i)); return true;
    case PLY_INT32: put(static_cast<int32_t>(value.i)); return true;
    case PLY_UINT8: put(static_cast<uint8_t>(value.u)); return true;
    case PLY_UINT16: put(static_cast<uint16_t>(value.u)); return true;
    case PLY_UINT32: put(static_cast<uint32_t>(value.u)); return true;
    case PLY_FLOAT32: put(toFloat(value.d)); return true;
    case PLY_FLOAT64: put(value.d); return true;
    default: return false;
    }
}
