#include "FileIO/PlyReader.h"

#include "gui/console/ConsoleLog.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

constexpr size_t plyBufferSize = 1 << 20;
constexpr size_t plyHeaderLineMax = 4095;
constexpr bool hostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

struct TypeName {
    const char* name;
    const char* alternative;
    int size;
};
// Indexed by type code.
constexpr TypeName plyTypes[] = {{"invalid", "invalid", 0}, {"int8", "char", 1},     {"int16", "short", 2},
                                 {"int32", "int", 4},        {"uint8", "uchar", 1},   {"uint16", "ushort", 2},
                                 {"uint32", "uint", 4},      {"float32", "float", 4}, {"float64", "double", 8}};

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...)
{
    char text[consoleMaxMessage + 1];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Float items truncate toward zero; out-of-range values saturate instead of being undefined.
int truncateToInt(double d)
{
    if (!(d == d))
        return 0;
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(d);
}

unsigned truncateToUnsigned(double d)
{
    if (!(d > 0.0))
        return static_cast<unsigned>(truncateToInt(d));
    if (d >= static_cast<double>(UINT_MAX))
        return UINT_MAX;
    return static_cast<unsigned>(d);
}

// Values beyond single precision become infinite rather than undefined.
float toFloat(double d)
{
    if (d > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

PlyValue fromInt(int i)
{
    return {i, static_cast<unsigned>(i), static_cast<double>(i)};
}

PlyValue fromUnsigned(unsigned u)
{
    return {static_cast<int>(u), u, static_cast<double>(u)};
}

PlyValue fromDouble(double d)
{
    return {truncateToInt(d), truncateToUnsigned(d), d};
}

void storePointer(unsigned char* destination, void* pointer)
{
    std::memcpy(destination, &pointer, sizeof pointer);
}

void* loadPointer(const unsigned char* source)
{
    void* pointer;
    std::memcpy(&pointer, source, sizeof pointer);
    return pointer;
}

// Memory an instance has handed out so far, taken back when the instance fails half-way.
class InstanceAllocations {
public:
    void* allocate(size_t bytes, unsigned char* slot)
    {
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
    AsciiItems(const std::vector<std::string>& words, const PlyElementInfo& element)
        : words_(words), element_(element)
    {
    }
    bool item(PlyInput& in, int type, PlyValue& value)
    {
        if (!haveWords(in, 1))
            return false;
        if (!get_ascii_item(words_[next_++], type, value)) {
            in.error = format("get_ascii_item: bad type = %d", type);
            return false;
        }
        return true;
    }
    bool listFits(PlyInput& in, int count, int /*itemType*/) { return haveWords(in, count); }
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
        if (get_binary_item(in, type, value))
            return true;
        if (in.error.empty())
            in.error = format("unexpected end of file in element '%s'", element_.name.c_str());
        return false;
    }
    bool listFits(PlyInput& in, int count, int itemType)
    {
        return fits(in, static_cast<long long>(count) * ply_type_size(itemType), "list");
    }
    bool text(PlyInput& in, std::string& word)
    {
        PlyValue length;
        if (!item(in, PLY_INT32, length))
            return false;
        if (length.i < 0) {
            in.error = format("negative string length %d in element '%s'", length.i, element_.name.c_str());
            return false;
        }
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
    const PlyElementInfo& element = in.elements[in.currentElement];
    unsigned char* const base = static_cast<unsigned char*>(record);
    InstanceAllocations allocations;
    unsigned char* other = nullptr;
    if (element.otherOffset >= 0) {
        other = static_cast<unsigned char*>(allocations.allocate(element.otherSize, base + element.otherOffset));
        if (!other) {
            in.error = format("Memory allocation bombed on line %d in %s", __LINE__, __FILE__);
            return false;
        }
    }
    auto fail = [&allocations]() {
        allocations.release();
        return false;
    };
    for (size_t p = 0; p < element.properties.size(); ++p) {
        const PlyPropertyInfo& prop = element.properties[p];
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
            if (!items.listFits(in, count, prop.externalType))
                return fail();
            unsigned char* list = nullptr;
            if (destination) {
                if (!store_item(destination + prop.countOffset, prop.countInternalType, value)) {
                    in.error = format("store_item: bad type = %d", prop.countInternalType);
                    return fail();
                }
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
            const size_t itemSize = ply_type_size(prop.internalType);
            for (int k = 0; k < count; ++k) {
                if (!items.item(in, prop.externalType, value))
                    return fail();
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

// Fewest bytes one instance can take in the file: the sum of its fixed-size parts in binary,
// one line break in ascii. Never 0, so a count can always be weighed against the file size.
long long minimalInstanceBytes(const PlyElementInfo& element, int fileType)
{
    if (fileType == PLY_ASCII)
        return 1;
    long long bytes = 0;
    for (const PlyPropertyInfo& prop : element.properties) {
        if (prop.kind == PLY_SCALAR)
            bytes += ply_type_size(prop.externalType);
        else if (prop.kind == PLY_LIST)
            bytes += ply_type_size(prop.countExternalType);
        else
            bytes += 4;
    }
    return std::max(bytes, 1LL);
}

bool parseCount(const std::string& word, int& count)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || errno != 0 || value < 0 || value > INT_MAX)
        return false;
    count = static_cast<int>(value);
    return true;
}

std::string textAfterKeyword(const std::string& line, const char* keyword)
{
    size_t start = line.find(keyword) + std::strlen(keyword);
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    std::string text = line.substr(start);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

} // namespace

int ply_type_size(int type)
{
    return type > PLY_INVALID && type <= PLY_FLOAT64 ? plyTypes[type].size : 0;
}

int ply_get_prop_type(const std::string& name)
{
    for (int type = PLY_INT8; type <= PLY_FLOAT64; ++type)
        if (name == plyTypes[type].name || name == plyTypes[type].alternative)
            return type;
    return PLY_INVALID;
}

void ply_free_other_buffer(const PlyOtherProps& props, unsigned char* buffer)
{
    if (!buffer)
        return;
    for (const PlyPropertyInfo& prop : props.properties)
        if (prop.kind != PLY_SCALAR)
            std::free(loadPointer(buffer + prop.offset));
    std::free(buffer);
}

PlyOtherElement::~PlyOtherElement()
{
    for (unsigned char* buffer : instances)
        ply_free_other_buffer(props, buffer);
}

PlyInput::PlyInput(FILE* file_) : file(file_), buffer_(plyBufferSize)
{
    const long start = std::ftell(file);
    if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        fileEnd_ = std::ftell(file);
        std::fseek(file, start, SEEK_SET);
        bufferEndInFile_ = start;
    }
}

bool PlyInput::fill()
{
    if (pos_ < end_)
        return true;
    pos_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file);
    bufferEndInFile_ += static_cast<long long>(end_);
    return end_ > 0;
}

bool PlyInput::readBytesSlow(void* destination, size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    while (count > 0) {
        if (!fill())
            return false;
        const size_t n = std::min(count, end_ - pos_);
        std::memcpy(out, buffer_.data() + pos_, n);
        pos_ += n;
        out += n;
        count -= n;
    }
    return true;
}

const unsigned char* PlyInput::peekSlow(size_t count)
{
    if (count > buffer_.size())
        return nullptr;
    size_t available = 0;
    const unsigned char* bytes = peekBuffered(available);
    return available >= count ? bytes : nullptr;
}

const unsigned char* PlyInput::peekBuffered(size_t& available)
{
    // What is left moves to the front and the rest of the buffer is filled behind it.
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (end_ < buffer_.size()) {
        const size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file);
        if (got == 0)
            break;
        end_ += got;
        bufferEndInFile_ += static_cast<long long>(got);
    }
    available = end_;
    return buffer_.data();
}

bool PlyInput::readLine(std::string& line, size_t maxLength)
{
    line.clear();
    if (!fill())
        return false;
    ++lineNumber;
    while (fill()) {
        const unsigned char* start = buffer_.data() + pos_;
        const void* newline = std::memchr(start, '\n', end_ - pos_);
        const size_t n = newline ? static_cast<const unsigned char*>(newline) - start : end_ - pos_;
        line.append(reinterpret_cast<const char*>(start), std::min(n, maxLength + 1 - line.size()));
        pos_ += newline ? n + 1 : n;
        if (newline || line.size() > maxLength)
            break;
    }
    return true;
}

std::vector<std::string> ply_read_words(const std::string& line)
{
    std::vector<std::string> words;
    words.reserve(10);
    size_t i = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        size_t end;
        if (line[i] == '"') {
            ++i;
            end = line.find('"', i);
            if (end == std::string::npos)
                end = line.size();
            words.push_back(line.substr(i, end - i));
            i = end + 1;
        } else {
            end = i;
            while (end < line.size() && !isBlank(line[end]))
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

void ply_add_comment(PlyInput& in, const std::string& line)
{
    in.comments.push_back(textAfterKeyword(line, "comment"));
}

void ply_add_obj_info(PlyInput& in, const std::string& line)
{
    in.objInfo.push_back(textAfterKeyword(line, "obj_info"));
}

bool ply_add_element(PlyInput& in, const std::vector<std::string>& words)
{
    PlyElementInfo element;
    if (words.size() != 3 || !parseCount(words[2], element.count)) {
        in.error = format("bad element line at header line %d", in.lineNumber);
        return false;
    }
    element.name = words[1];
    in.elements.push_back(std::move(element));
    return true;
}

bool ply_add_property(PlyInput& in, const std::vector<std::string>& words)
{
    if (in.elements.empty()) {
        in.error = format("property before any element at header line %d", in.lineNumber);
        return false;
    }
    PlyPropertyInfo prop;
    bool wellFormed;
    if (words.size() >= 2 && words[1] == "list") {
        prop.kind = PLY_LIST;
        wellFormed = words.size() == 5;
        if (wellFormed) {
            prop.countExternalType = ply_get_prop_type(words[2]);
            prop.externalType = ply_get_prop_type(words[3]);
            prop.name = words[4];
            wellFormed = prop.countExternalType != PLY_INVALID && prop.externalType != PLY_INVALID;
        }
    } else if (words.size() >= 2 && words[1] == "string") {
        prop.kind = PLY_STRING;
        prop.externalType = PLY_INT8;
        prop.countExternalType = PLY_INT8;
        wellFormed = words.size() == 3;
        if (wellFormed)
            prop.name = words[2];
    } else {
        wellFormed = words.size() == 3;
        if (wellFormed) {
            prop.externalType = ply_get_prop_type(words[1]);
            prop.name = words[2];
            wellFormed = prop.externalType != PLY_INVALID;
        }
    }
    if (!wellFormed) {
        in.error = format("bad property line at header line %d", in.lineNumber);
        return false;
    }
    prop.internalType = prop.externalType;
    prop.countInternalType = prop.countExternalType;
    in.elements.back().properties.push_back(std::move(prop));
    return true;
}

std::unique_ptr<PlyInput> ply_read_header(FILE* file, std::string& error)
{
    if (!file) {
        error = "cannot open the file";
        return nullptr;
    }
    auto in = std::make_unique<PlyInput>(file);
    std::string line;
    auto reject = [&](std::string why) {
        error = std::move(why);
        return nullptr;
    };
    if (!in->readLine(line, plyHeaderLineMax))
        return reject("the file is empty");
    std::vector<std::string> words = ply_read_words(line);
    if (words.empty() || words[0] != "ply")
        return reject("not a PLY file (no \"ply\" on the first line)");

    bool ended = false;
    while (!ended && in->readLine(line, plyHeaderLineMax)) {
        if (line.size() > plyHeaderLineMax)
            return reject(format("header line %d is longer than %zu characters", in->lineNumber, plyHeaderLineMax));
        words = ply_read_words(line);
        if (words.empty())
            continue;
        const std::string& keyword = words[0];
        if (keyword == "format") {
            static const char* const formats[] = {"ascii", "binary_big_endian", "binary_little_endian"};
            if (words.size() != 3)
                return reject(format("bad format line at header line %d", in->lineNumber));
            const auto* known = std::find(std::begin(formats), std::end(formats), words[1]);
            if (known == std::end(formats))
                return reject(format("unknown format '%s'", words[1].c_str()));
            in->fileType = PLY_ASCII + static_cast<int>(known - std::begin(formats));
            in->version = std::strtof(words[2].c_str(), nullptr);
        } else if (keyword == "element") {
            if (!ply_add_element(*in, words))
                return reject(in->error);
        } else if (keyword == "property") {
            if (!ply_add_property(*in, words))
                return reject(in->error);
        } else if (keyword == "comment") {
            ply_add_comment(*in, line);
        } else if (keyword == "obj_info") {
            ply_add_obj_info(*in, line);
        } else if (keyword == "end_header") {
            ended = true;
        }
    }
    if (!ended)
        return reject("the header has no end_header");
    if (in->fileType == 0)
        return reject("the header has no format line");

    long long needed = 0;
    for (PlyElementInfo& element : in->elements) {
        element.store.assign(element.properties.size(), 0);
        element.otherOffset = -1;
        needed += element.count * minimalInstanceBytes(element, in->fileType);
    }
    // An ascii file's last line may lack its line break.
    const long long left = in->bytesLeft();
    if (left >= 0 && needed > left + (in->fileType == PLY_ASCII ? 1 : 0))
        return reject("the elements announce more data than the file holds");
    return in;
}

PlyElementInfo* ply_find_element(PlyInput& in, const std::string& name)
{
    for (PlyElementInfo& element : in.elements)
        if (element.name == name)
            return &element;
    return nullptr;
}

PlyPropertyInfo* ply_find_property(PlyElementInfo& element, const std::string& name, int& index)
{
    for (size_t i = 0; i < element.properties.size(); ++i)
        if (element.properties[i].name == name) {
            index = static_cast<int>(i);
            return &element.properties[i];
        }
    index = -1;
    return nullptr;
}

int ply_select_element(PlyInput& in, int index)
{
    if (index < 0 || index >= static_cast<int>(in.elements.size())) {
        consolePrintLine("Warning:  No element with index %d", index);
        return -1;
    }
    in.currentElement = index;
    return in.elements[index].count;
}

bool ply_get_property(PlyInput& in, const PlyPropertyInfo& request)
{
    PlyElementInfo& element = in.elements.at(in.currentElement);
    int index;
    PlyPropertyInfo* prop = ply_find_property(element, request.name, index);
    if (!prop) {
        consolePrintLine("Warning:  Can't find property '%s' in element '%s'", request.name.c_str(),
                         element.name.c_str());
        return true;
    }
    if (prop->kind != request.kind) {
        static const char* const kinds[] = {"a scalar", "a list", "a string"};
        in.error = format("property '%s' of element '%s' is %s, not %s", prop->name.c_str(), element.name.c_str(),
                          kinds[prop->kind], kinds[request.kind]);
        return false;
    }
    prop->internalType = request.internalType;
    prop->offset = request.offset;
    prop->countInternalType = request.countInternalType;
    prop->countOffset = request.countOffset;
    element.store[index] = 1;
    return true;
}

void ply_setup_other_props(PlyElementInfo& element, PlyOtherProps& props)
{
    // Pointers take their own pass: they are 8 bytes here, not the 4 of the format's 32-bit days.
    constexpr int pointerSize = sizeof(void*);
    props.properties.clear();
    props.size = 0;
    for (size_t i = 0; i < element.properties.size(); ++i)
        if (!element.store[i]) {
            element.properties[i].internalType = element.properties[i].externalType;
            element.properties[i].countInternalType = element.properties[i].countExternalType;
        }
    for (int size : {8, 4, 2, 1}) {
        for (size_t i = 0; i < element.properties.size(); ++i) {
            PlyPropertyInfo& prop = element.properties[i];
            if (element.store[i])
                continue;
            if (prop.kind == PLY_SCALAR && ply_type_size(prop.externalType) == size) {
                prop.offset = props.size;
                props.size += size;
            }
            if (prop.kind != PLY_SCALAR && size == pointerSize) {
                prop.offset = props.size;
                props.size += pointerSize;
            }
            if (prop.kind == PLY_LIST && ply_type_size(prop.countExternalType) == size) {
                prop.countOffset = props.size;
                props.size += size;
            }
        }
    }
    for (size_t i = 0; i < element.properties.size(); ++i)
        if (!element.store[i])
            props.properties.push_back(element.properties[i]);
}

PlyOtherProps ply_describe_other_props(PlyInput& in, const std::string& elementName, int offset)
{
    PlyOtherProps props;
    props.elementName = elementName;
    PlyElementInfo* element = ply_find_element(in, elementName);
    if (!element)
        return props;
    ply_setup_other_props(*element, props);
    element->otherSize = props.size;
    element->otherOffset = props.properties.empty() ? -1 : offset;
    return props;
}

bool ply_get_element(PlyInput& in, void* record)
{
    const PlyElementInfo& element = in.elements.at(in.currentElement);
    std::string line;
    if (!in.readLine(line, SIZE_MAX - 1)) {
        in.error = "ply_get_element: unexpected end of file";
        return false;
    }
    const std::vector<std::string> words = ply_read_words(line);
    AsciiItems items(words, element);
    return readInstance(in, record, items);
}

bool ply_get_element_binary(PlyInput& in, void* record)
{
    BinaryItems items(in.elements.at(in.currentElement));
    return readInstance(in, record, items);
}

bool ply_read_instance(PlyInput& in, void* record)
{
    return in.fileType == PLY_ASCII ? ply_get_element(in, record) : ply_get_element_binary(in, record);
}

bool ply_get_other_properties(PlyInput& in)
{
    PlyElementInfo& element = in.elements.at(in.currentElement);
    // The whole element is kept: nothing of it goes into a caller's record.
    std::fill(element.store.begin(), element.store.end(), 0);
    auto kept = std::make_unique<PlyOtherElement>();
    kept->name = element.name;
    kept->count = element.count;
    kept->props = ply_describe_other_props(in, element.name, 0);
    kept->instances.reserve(element.count);
    for (int i = 0; i < element.count; ++i) {
        unsigned char* buffer = nullptr;
        if (!ply_read_instance(in, &buffer))
            return false;
        kept->instances.push_back(buffer);
    }
    in.otherElements.push_back(std::move(kept));
    return true;
}

bool get_ascii_item(const std::string& word, int type, PlyValue& value)
{
    switch (type) {
    case PLY_INT8:
    case PLY_INT16:
    case PLY_INT32:
    case PLY_UINT8:
    case PLY_UINT16: {
        const long long v = std::strtoll(word.c_str(), nullptr, 10);
        value = fromInt(static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)));
        return true;
    }
    case PLY_UINT32: {
        const unsigned long long v = std::strtoull(word.c_str(), nullptr, 10);
        value = fromUnsigned(static_cast<unsigned>(std::min<unsigned long long>(v, UINT_MAX)));
        return true;
    }
    case PLY_FLOAT32:
    case PLY_FLOAT64:
        value = fromDouble(std::strtod(word.c_str(), nullptr));
        return true;
    default:
        return false;
    }
}

namespace {

bool needsSwap(const PlyInput& in)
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
PlyValue decodeItem(const unsigned char* bytes, int type)
{
    PlyValue value;
    withItemType(type, [&](auto raw, auto convert) {
        std::memcpy(&raw, bytes, sizeof raw);
        value = convert(raw);
        return true;
    });
    return value;
}

// The value of one item in the file's byte order.
PlyValue decodeFileItem(const unsigned char* bytes, int type, bool swap)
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

} // namespace

bool get_binary_item(PlyInput& in, int type, PlyValue& value)
{
    const bool swap = needsSwap(in);
    bool known = false;
    // Each type reads its own size, known at compile time: this runs once per item of every
    // instance.
    const bool read = withItemType(type, [&](auto raw, auto convert) {
        known = true;
        unsigned char bytes[sizeof raw];
        if (!in.readBytes(bytes, sizeof raw))
            return false;
        if (swap)
            std::reverse(bytes, bytes + sizeof raw);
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
    auto put = [destination](auto v) { std::memcpy(destination, &v, sizeof v); };
    switch (type) {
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
                run.pieces.push_back({run.runBytes, static_cast<size_t>(prop.offset), size, prop.externalType,
                                      prop.internalType, copy});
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
