// The PLY reader's input and header: type names, the buffered input, header parsing, property
// requests and the layout of the properties nobody requested.

#include "FileIO/PlyReader.h"
#include "FileIO/NumberTokens.h"
#include "FileIO/PlyValueCoding.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using namespace PlyCoding;

namespace {

// 1 MiB of read-ahead; peek cannot ask for more than this.
constexpr size_t plyBufferSize = 1 << 20;
// Header lines longer than this are rejected; readLine returns at most one character more, which
// reveals them.
constexpr size_t plyHeaderLineMax = 4095;

// Both accepted spellings of a type and its size in bytes.
struct TypeName {
    const char* name;
    const char* alternative;
    int size;
};
// Indexed by type code.
constexpr TypeName plyTypes[] = {{"invalid", "invalid", 0}, {"int8", "char", 1},     {"int16", "short", 2},
                                 {"int32", "int", 4},       {"uint8", "uchar", 1},   {"uint16", "ushort", 2},
                                 {"uint32", "uint", 4},     {"float32", "float", 4}, {"float64", "double", 8}};

// Fewest bytes one instance can take in the file: the sum of its fixed-size parts in binary,
// one line break in ascii. Never 0, so a count can always be weighed against the file size.
long long minimalInstanceBytes(const PlyElementInfo& element, int fileType)
{
    // An ascii instance takes at least its line break.
    if (fileType == PLY_ASCII)
        return 1;
    long long bytes = 0;
    // A list counts only its count field and a string only its int32 length, because both may hold
    // zero items. For example, "uchar x" plus "list uchar int v" gives 1 + 1 = 2 bytes.
    for (const PlyPropertyInfo& prop : element.properties) {
        if (prop.kind == PLY_SCALAR)
            bytes += ply_type_size(prop.externalType);
        else if (prop.kind == PLY_LIST)
            bytes += ply_type_size(prop.countExternalType);
        else
            bytes += 4;
    }
    // An element without properties would sum to 0; the floor of 1 keeps every count weighed.
    return std::max(bytes, 1LL);
}

// Rejects text that is not an int and negative values; count is left unchanged on failure.
bool parseCount(const std::string& word, int& count)
{
    int value = 0;
    if (!parseInteger(word, value) || value < 0)
        return false;
    count = value;
    return true;
}

std::string textAfterKeyword(const std::string& line, const char* keyword)
{
    // Callers pass header lines whose first word is the keyword, so find lands on it. For example,
    // "comment  made here\r" yields "made here".
    size_t start = line.find(keyword) + std::strlen(keyword);
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    std::string text = line.substr(start);
    // readLine keeps the '\r' of a CRLF line, so it is removed here.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

} // namespace

int ply_type_size(int type)
{
    // Codes outside 1 to 8 give 0 instead of indexing past the table.
    return type > PLY_INVALID && type <= PLY_FLOAT64 ? plyTypes[type].size : 0;
}

int ply_get_prop_type(const std::string& name)
{
    // The loop starts at PLY_INT8, so the "invalid" row is never matched.
    for (int type = PLY_INT8; type <= PLY_FLOAT64; ++type)
        if (name == plyTypes[type].name || name == plyTypes[type].alternative)
            return type;
    return PLY_INVALID;
}

void ply_free_other_buffer(const PlyOtherProps& props, unsigned char* buffer)
{
    // A null buffer is accepted, such as an instance of an element that has no properties.
    if (!buffer)
        return;
    // List and string slots hold blocks from readInstance; a null slot from an empty list is
    // passed to free, where it has no effect.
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

// Measures the end of the file once and returns to the start position. bufferEndInFile_ starts
// there, so bytesLeft counts from the first unread byte. If ftell or fseek fails, fileEnd_ stays
// -1 and every size check is skipped.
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
    // Refills only when the buffer is drained; no bytes are moved.
    if (pos_ < end_)
        return true;
    pos_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file);
    // bufferEndInFile_ is the file position just past the last byte buffered.
    bufferEndInFile_ += static_cast<long long>(end_);
    return end_ > 0;
}

bool PlyInput::readBytesSlow(void* destination, size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    while (count > 0) {
        if (!fill())
            return false;
        // Copies in chunks across refills. If the file ends first, it returns false after
        // consuming what was there.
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
    // A request larger than the buffer can never be served in place.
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
    // With pos_ 1000 and end_ 1200, the 200 unread bytes move to the front and end_ becomes 200
    // before the refill.
    end_ -= pos_;
    pos_ = 0;
    // fread may return fewer bytes than asked before the end, so it repeats until the buffer is
    // full or nothing comes.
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
    // Returns false only when no byte is left; lineNumber counts every line begun.
    if (!fill())
        return false;
    ++lineNumber;
    while (fill()) {
        const unsigned char* start = buffer_.data() + pos_;
        const void* newline = std::memchr(start, '\n', end_ - pos_);
        const size_t n = newline ? static_cast<const unsigned char*>(newline) - start : end_ - pos_;
        // At most maxLength + 1 characters are kept in total. With the header limit 4095, a
        // 5000-character line comes back with 4096, which callers test.
        line.append(reinterpret_cast<const char*>(start), std::min(n, maxLength + 1 - line.size()));
        // The '\n' itself is consumed and not kept; a preceding '\r' stays in the line.
        pos_ += newline ? n + 1 : n;
        if (newline || line.size() > maxLength)
            break;
    }
    return true;
}

void ply_read_words(const std::string& line, std::vector<std::string>& words)
{
    size_t count = 0;
    // Existing strings are overwritten in place to reuse their capacity; new ones are pushed only
    // beyond the previous count.
    auto word = [&](size_t start, size_t length) {
        if (count < words.size())
            words[count].assign(line, start, length);
        else
            words.push_back(line.substr(start, length));
        ++count;
    };
    size_t i = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        size_t end;
        // A quoted word runs to the next quote or to the end of the line, without its quotes. For
        // example, "a b" c yields the words a b and c.
        if (line[i] == '"') {
            ++i;
            end = line.find('"', i);
            if (end == std::string::npos)
                end = line.size();
            word(i, end - i);
            i = end + 1;
        } else {
            end = i;
            while (end < line.size() && !isBlank(line[end]))
                ++end;
            word(i, end - i);
            i = end;
        }
    }
    // Drops words left over from a longer previous line.
    words.resize(count);
}

std::vector<std::string> ply_read_words(const std::string& line)
{
    std::vector<std::string> words;
    ply_read_words(line, words);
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
    // An element line is exactly "element name count".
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
    // A property belongs to the most recently declared element.
    if (in.elements.empty()) {
        in.error = format("property before any element at header line %d", in.lineNumber);
        return false;
    }
    PlyPropertyInfo prop;
    bool wellFormed;
    if (words.size() >= 2 && words[1] == "list") {
        prop.kind = PLY_LIST;
        // A list line is "property list countType itemType name", five words.
        wellFormed = words.size() == 5;
        if (wellFormed) {
            prop.countExternalType = ply_get_prop_type(words[2]);
            prop.externalType = ply_get_prop_type(words[3]);
            prop.name = words[4];
            wellFormed = prop.countExternalType != PLY_INVALID && prop.externalType != PLY_INVALID;
        }
    } else if (words.size() >= 2 && words[1] == "string") {
        prop.kind = PLY_STRING;
        // A string gets int8 codes so that none of its types stays PLY_INVALID.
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
    // Until a property is requested, its record types equal the file's.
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
    // The first line is read with the header limit and must begin with the word ply.
    if (!in->readLine(line, plyHeaderLineMax))
        return reject("the file is empty");
    std::vector<std::string> words = ply_read_words(line);
    if (words.empty() || words[0] != "ply")
        return reject("not a PLY file (no \"ply\" on the first line)");

    bool ended = false;
    // Reads until end_header or the end of the file; lines with other keywords are ignored.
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
                return reject(format("unknown format '%s'", escapedText(words[1]).c_str()));
            // The codes follow the order of formats: ascii 1, big-endian 2, little-endian 3.
            in->fileType = PLY_ASCII + static_cast<int>(known - std::begin(formats));
            double version = 0.0;
            // The version is parsed at single precision and kept as a float.
            if (!parseNumber(words[2], Precision::single, version))
                return reject(format("bad format line at header line %d: the version %s", in->lineNumber,
                                     notANumber(words[2], Precision::single).c_str()));
            in->version = static_cast<float>(version);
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
    // fileType stays 0 when no format line was seen.
    if (in->fileType == 0)
        return reject("the header has no format line");

    long long needed = 0;
    for (PlyElementInfo& element : in->elements) {
        // Nothing is requested yet and no element has an other-properties slot.
        element.store.assign(element.properties.size(), 0);
        element.otherOffset = -1;
        // For example, 1000 instances of three float32 properties need 12000 bytes.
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
        // This is only a warning; in.error is left as it was.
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
        // Indexed by kind: scalar 0, list 1, string 2.
        static const char* const kinds[] = {"a scalar", "a list", "a string"};
        in.error = format("property '%s' of element '%s' is %s, not %s", escapedText(prop->name).c_str(),
                          escapedText(element.name).c_str(), kinds[prop->kind], kinds[request.kind]);
        return false;
    }
    // externalType stays the file's type; only where the value goes and as which type changes.
    prop->internalType = request.internalType;
    prop->offset = request.offset;
    prop->countInternalType = request.countInternalType;
    prop->countOffset = request.countOffset;
    // Marking the property makes readInstance write it into the record and leaves it out of the
    // other-properties layout.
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
            // Unrequested properties keep the file's types, so the buffer holds the values as the
            // file has them.
            element.properties[i].internalType = element.properties[i].externalType;
            element.properties[i].countInternalType = element.properties[i].countExternalType;
        }
    // Each pass places only slots of one width, widest first. For float64 a, uchar b and list
    // uchar int c: a goes at 0 and c's pointer at 8, then b at 16 and c's count at 17, for a size
    // of 18.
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
    // The copies are taken after the offsets are set, so props matches the descriptions that
    // readInstance uses.
    for (size_t i = 0; i < element.properties.size(); ++i)
        if (!element.store[i])
            props.properties.push_back(element.properties[i]);
}

PlyOtherProps ply_describe_other_props(PlyInput& in, const std::string& elementName, int offset)
{
    PlyOtherProps props;
    props.elementName = elementName;
    PlyElementInfo* element = ply_find_element(in, elementName);
    // An unknown name returns an empty layout and changes no element.
    if (!element)
        return props;
    ply_setup_other_props(*element, props);
    element->otherSize = props.size;
    // With no unrequested properties, otherOffset -1 makes readInstance allocate no buffer.
    element->otherOffset = props.properties.empty() ? -1 : offset;
    return props;
}
