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

long long PlyInput::bytesLeft() const
{
    if (fileEnd_ < 0)
        return -1;
    return fileEnd_ - (bufferEndInFile_ - static_cast<long long>(end_ - pos_));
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

// One value of the file's byte order; a constant size lets the copy compile to a move.
template <class T>
bool readValue(PlyInput& in, T& value)
{
    unsigned char bytes[sizeof(T)];
    if (!in.readBytes(bytes, sizeof(T)))
        return false;
    if ((in.fileType == PLY_BINARY_LE) != hostIsLittleEndian)
        std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
    return true;
}

template <class T, class Convert>
bool readConverted(PlyInput& in, PlyValue& value, Convert convert)
{
    T raw;
    if (!readValue(in, raw))
        return false;
    value = convert(raw);
    return true;
}

} // namespace

bool get_binary_item(PlyInput& in, int type, PlyValue& value)
{
    switch (type) {
    case PLY_INT8: return readConverted<int8_t>(in, value, fromInt);
    case PLY_INT16: return readConverted<int16_t>(in, value, fromInt);
    case PLY_INT32: return readConverted<int32_t>(in, value, fromInt);
    case PLY_UINT8: return readConverted<uint8_t>(in, value, fromUnsigned);
    case PLY_UINT16: return readConverted<uint16_t>(in, value, fromUnsigned);
    case PLY_UINT32: return readConverted<uint32_t>(in, value, fromUnsigned);
    case PLY_FLOAT32: return readConverted<float>(in, value, fromDouble);
    case PLY_FLOAT64: return readConverted<double>(in, value, fromDouble);
    default: in.error = format("get_binary_item: bad type = %d", type); return false;
    }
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
