#pragma once
// Reads PLY files (ascii, binary big- and little-endian) into records laid out by the caller.
// The caller describes where each requested property goes (offset and type in its own record);
// the reader converts every value from the file's type to the requested one. Properties nobody
// requested can be kept per instance as "other properties", whole unwanted elements as "other
// elements", so the file is always consumed in order.
//
// Nothing here ends the program: every failure returns false (or no record) and leaves a message
// in PlyInput::error for the caller to report. Counts, list lengths, string lengths and word
// counts are checked against what the file can hold before anything is allocated.
//
// Memory handed to the caller (list arrays, string copies, other-properties buffers) comes from
// std::malloc; the record that receives the pointer owns it. ply_free_other_buffer releases an
// other-properties buffer with everything it points to.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Type codes of values in the file and in the caller's records.
constexpr int PLY_INVALID = 0;
constexpr int PLY_INT8 = 1;
constexpr int PLY_INT16 = 2;
constexpr int PLY_INT32 = 3;
constexpr int PLY_UINT8 = 4;
constexpr int PLY_UINT16 = 5;
constexpr int PLY_UINT32 = 6;
constexpr int PLY_FLOAT32 = 7;
constexpr int PLY_FLOAT64 = 8;

// Property kinds.
constexpr int PLY_SCALAR = 0;
constexpr int PLY_LIST = 1;
constexpr int PLY_STRING = 2;

// File types.
constexpr int PLY_ASCII = 1;
constexpr int PLY_BINARY_BE = 2;
constexpr int PLY_BINARY_LE = 3;

// Size in bytes of a value of the type code; 0 for PLY_INVALID or an unknown code.
int ply_type_size(int type);
// The code of a type name from either naming ("float32" or "float"); PLY_INVALID when unknown.
int ply_get_prop_type(const std::string& name);

struct PlyPropertyInfo {
    std::string name;
    int externalType = PLY_INVALID; // in the file
    int internalType = PLY_INVALID; // in the caller's record
    int offset = 0;                 // of the value, or of the list's item pointer
    int kind = PLY_SCALAR;
    int countExternalType = PLY_INVALID;
    int countInternalType = PLY_INVALID;
    int countOffset = 0;
};

struct PlyElementInfo {
    std::string name;
    int count = 0;
    std::vector<PlyPropertyInfo> properties; // in header order
    std::vector<char> store;                 // per property: requested by the caller
    int otherOffset = -1;                    // where the other-properties pointer goes; -1: none
    int otherSize = 0;
};

// The layout of the unrequested properties of an element inside an other-properties buffer.
struct PlyOtherProps {
    std::string elementName;
    int size = 0;
    std::vector<PlyPropertyInfo> properties;
};

// Releases a buffer laid out by `props` together with the list arrays and strings it points to.
void ply_free_other_buffer(const PlyOtherProps& props, unsigned char* buffer);

// An element nobody asked for, kept whole: one other-properties buffer per instance.
class PlyOtherElement {
public:
    PlyOtherElement() = default;
    ~PlyOtherElement();
    PlyOtherElement(const PlyOtherElement&) = delete;
    PlyOtherElement& operator=(const PlyOtherElement&) = delete;

    std::string name;
    int count = 0;
    PlyOtherProps props;
    std::vector<unsigned char*> instances;
};

using PlyOtherElements = std::vector<std::unique_ptr<PlyOtherElement>>;

// One converted item: every numeric value is available as int, unsigned and double.
struct PlyValue {
    int i = 0;
    unsigned u = 0;
    double d = 0.0;
};

// An open PLY file after its header. The file handle stays the caller's to close.
class PlyInput {
public:
    explicit PlyInput(FILE* file);

    FILE* file;
    int fileType = 0;
    float version = 0.0f;
    std::vector<PlyElementInfo> elements;
    std::vector<std::string> comments;
    std::vector<std::string> objInfo;
    int currentElement = -1;
    PlyOtherElements otherElements;
    // Why the last call failed.
    std::string error;
    // Lines read so far (header and ascii data), for messages.
    int lineNumber = 0;
    // The current ascii data line and its words, kept so that every line reuses their storage.
    std::string asciiLine;
    std::vector<std::string> asciiWords;

    // Buffered reading over the file; both return false at the end of the file.
    // A line longer than maxLength is cut there; the caller sees its length exceed the limit.
    bool readLine(std::string& line, size_t maxLength);
    bool readBytes(void* destination, size_t count)
    {
        if (end_ - pos_ >= count) {
            std::memcpy(destination, buffer_.data() + pos_, count);
            pos_ += count;
            return true;
        }
        return readBytesSlow(destination, count);
    }
    // The next count bytes (at most bufferCapacity()) in place, without consuming them; null
    // when the file ends sooner. Valid until the next read; skip consumes them.
    const unsigned char* peek(size_t count) { return end_ - pos_ >= count ? buffer_.data() + pos_ : peekSlow(count); }
    void skip(size_t count) { pos_ += count; }
    // As much of what follows as the buffer holds (its capacity, or up to the end of the file);
    // available says how much.
    const unsigned char* peekBuffered(size_t& available);
    size_t bufferCapacity() const { return buffer_.size(); }
    // Bytes between the read position and the end of the file; -1 when the file cannot seek.
    long long bytesLeft() const
    {
        return fileEnd_ < 0 ? -1 : fileEnd_ - (bufferEndInFile_ - static_cast<long long>(end_ - pos_));
    }

private:
    bool fill();
    bool readBytesSlow(void* destination, size_t count);
    const unsigned char* peekSlow(size_t count);

    std::vector<unsigned char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    long long fileEnd_ = -1;
    long long bufferEndInFile_ = 0;
};

// Parses the header and leaves the input at the first data byte. No record when the file is
// empty, does not start with "ply", has no valid format line, an unknown type, a property before
// any element, a bad count, no "end_header", or elements larger than the file; `error` says why.
std::unique_ptr<PlyInput> ply_read_header(FILE* file, std::string& error);

// The element or property with the name; null (and -1) when there is none.
PlyElementInfo* ply_find_element(PlyInput& in, const std::string& name);
PlyPropertyInfo* ply_find_property(PlyElementInfo& element, const std::string& name, int& index);

// Makes the element at `index` (header order) the current one and returns its instance count;
// -1 with a warning for an index outside the list.
int ply_select_element(PlyInput& in, int index);

// Requests a property of the current element into the caller's record. A property the file lacks
// is skipped with a warning (true). False when the file declares it with another kind than
// requested (a scalar where a list is wanted), which the record could not hold.
bool ply_get_property(PlyInput& in, const PlyPropertyInfo& request);

// Keeps the unrequested properties of the named element in a buffer whose pointer is written at
// `offset` of each record. Returns their layout; none (other-offset -1) when all were requested.
PlyOtherProps ply_describe_other_props(PlyInput& in, const std::string& elementName, int offset);
// Lays out the unrequested properties of the element (in its own descriptions and in `props`):
// widest first so every slot is aligned.
void ply_setup_other_props(PlyElementInfo& element, PlyOtherProps& props);

// Reads one instance of the current element into the record (ascii or binary file).
bool ply_get_element(PlyInput& in, void* record);
bool ply_get_element_binary(PlyInput& in, void* record);
// Reads one instance with the reader the file type needs.
bool ply_read_instance(PlyInput& in, void* record);

// Reads every instance of the current element at once, much faster than instance by instance
// on binary files: requested scalars and list counts go into `records`, one record of
// recordSize bytes per instance laid out as requested; the items of requested lists, converted
// to their requested type, are appended to listItems one list after the other (no list pointer
// is written). Unrequested properties are skipped; a requested string property is refused
// (strings need one allocation each: read those per instance). False with `error` set, as
// ply_read_instance, on malformed data.
bool ply_read_element_records(PlyInput& in, void* records, size_t recordSize, std::vector<unsigned char>& listItems);

// Reads every instance of the current element into a new entry of in.otherElements.
bool ply_get_other_properties(PlyInput& in);

// Splits a line into words: blanks and tabs separate, a word that begins with a double quote
// runs to the next one.
std::vector<std::string> ply_read_words(const std::string& line);
// The same words in place of the previous ones, whose storage they reuse: for the data lines.
void ply_read_words(const std::string& line, std::vector<std::string>& words);

// Item conversion; false for a type code outside 1 to 8, and for an ascii word that is not a
// number of the type (an integer within int, or within unsigned for uint32).
bool get_ascii_item(const std::string& word, int type, PlyValue& value);
bool get_binary_item(PlyInput& in, int type, PlyValue& value);
bool store_item(void* destination, int type, const PlyValue& value);

// Header lines, split into words; false with `error` set when the line is malformed.
bool ply_add_element(PlyInput& in, const std::vector<std::string>& words);
bool ply_add_property(PlyInput& in, const std::vector<std::string>& words);
// Keeps the text after the keyword, leading blanks and tabs removed.
void ply_add_comment(PlyInput& in, const std::string& line);
void ply_add_obj_info(PlyInput& in, const std::string& line);
