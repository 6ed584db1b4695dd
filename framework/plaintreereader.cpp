#include "plaintreereader.h"

#include "domaccess.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace Dorn {

namespace {

// Everything but escapes: a reference is checked and decoded here, where
// '&lt;' can still be told from '<'.
constexpr unsigned Options = pugi::parse_cdata | pugi::parse_eol | pugi::parse_wconv_attribute
    | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_pi | pugi::parse_comments
    // Text outside the root is kept as nodes, so that it can be refused.
    | pugi::parse_fragment;

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isAllSpace(const char *s, size_t size)
{
    return std::all_of(s, s + size, [](char c) { return isSpace(static_cast<unsigned char>(c)); });
}

// Whether the text (well-formed UTF-8) holds nothing but what Qt counts as
// space (U+0085, U+00A0, U+2028... as well as XML's four): the DOM drops
// such text, pugixml keeps all but XML's own white space. Stops at the
// first other character.
bool isAllUnicodeSpace(const char *s)
{
    for (const auto *p = reinterpret_cast<const unsigned char *>(s); *p;) {
        if (*p < 0x80) {
            if (!isSpace(*p))
                return false;
            ++p;
            continue;
        }
        const int more = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : 1;
        char32_t code = *p & (0x3F >> more);
        for (int i = 1; i <= more; ++i)
            code = (code << 6) | (p[i] & 0x3F);
        if (!QChar::isSpace(code))
            return false;
        p += more + 1;
    }
    return true;
}

// A character XML allows, as the DOM's reader judges it.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Well-formed UTF-8 of characters XML allows, with a byte order mark at
// most at the start (pugixml drops one elsewhere, the DOM keeps it). Runs
// of plain ASCII, most of any file we write, are passed eight bytes at a time.
bool plainCharacters(const unsigned char *begin, const unsigned char *end)
{
    const unsigned char *p = begin;
    constexpr quint64 High = 0x8080808080808080ULL;
    constexpr quint64 Space = 0x2020202020202020ULL;
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            // Any byte at or above 0x80, or below 0x20.
            if (((word & High) | ((word - Space) & ~word & High)) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            if (c < 0x20 && !isSpace(static_cast<unsigned char>(c)))
                return false;
            ++p;
            continue;
        }
        int more = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (c >= 0xC2 && c < 0xE0) {
            more = 1;
            code = c & 0x1F;
            least = 0x80;
        } else if (c >= 0xE0 && c < 0xF0) {
            more = 2;
            code = c & 0x0F;
            least = 0x800;
        } else if (c >= 0xF0 && c < 0xF5) {
            more = 3;
            code = c & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < least || !isXmlChar(code) || (code == 0xFEFF && p != begin))
            return false;
        p += more + 1;
    }
    return true;
}

// What each byte may be in a plain name: 2 its start, 1 past the start, 0 neither.
struct NameTable
{
    unsigned char kind[256] = {};
    constexpr NameTable()
    {
        for (int c = 'a'; c <= 'z'; ++c)
            kind[c] = kind[c - 'a' + 'A'] = 2;
        kind[int('_')] = 2;
        for (int c = '0'; c <= '9'; ++c)
            kind[c] = 1;
        kind[int('-')] = kind[int('.')] = 1;
    }
};
constexpr NameTable Names;

bool isNameStart(unsigned char c)
{
    return Names.kind[c] == 2;
}

bool isNameChar(unsigned char c)
{
    return Names.kind[c] != 0;
}

// An ASCII name without a namespace prefix; returns where it ends, or null.
const char *plainNameEnd(const char *s)
{
    if (!isNameStart(static_cast<unsigned char>(*s)))
        return nullptr;
    ++s;
    while (isNameChar(static_cast<unsigned char>(*s)))
        ++s;
    return s;
}

bool isPlainName(const char *s)
{
    const char *end = plainNameEnd(s);
    return end && *end == '\0';
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The reference at s (just past '&') decoded onto out; where it ends (past
// ';'), or null when the DOM would refuse it: a name other than the five
// predefined ones (no document type declares more here), or a character
// reference to what XML does not allow.
const char *decodeReference(const char *s, std::string &out)
{
    static const struct
    {
        const char *name;
        char c;
    } predefined[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
    if (*s != '#') {
        for (const auto &p : predefined) {
            const size_t size = std::strlen(p.name);
            if (std::strncmp(s, p.name, size) == 0) {
                out += p.c;
                return s + size;
            }
        }
        return nullptr;
    }
    ++s;
    // Only a lower-case x starts a hexadecimal one.
    const bool hex = *s == 'x';
    if (hex)
        ++s;
    char32_t code = 0;
    const char *digits = s;
    for (;; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        code = code * (hex ? 16 : 10) + char32_t(digit);
        if (code > 0x10FFFF)
            return nullptr;
    }
    if (s == digits || *s != ';' || !isXmlChar(code))
        return nullptr;
    appendUtf8(out, code);
    return s + 1;
}

// The references in s decoded into out. False when one is refused.
bool decodeReferences(const char *s, std::string &out)
{
    while (const char *amp = std::strchr(s, '&')) {
        out.append(s, size_t(amp - s));
        s = decodeReference(amp + 1, out);
        if (!s)
            return false;
    }
    out.append(s);
    return true;
}

} // namespace

class PlainTreeReaderPrivate
{
public:
    const char *buffer = nullptr; // the document's own copy of the bytes
    size_t size = 0;
    size_t start = 0;             // past a byte order mark

    bool plainTop(const pugi::xml_document &document) const;
    bool plainDeclaration(const pugi::xml_node &declaration) const;
    bool plainDoctype(const pugi::xml_node &doctype) const;
    static bool plainComment(const pugi::xml_node &comment);
    static bool plainTree(const pugi::xml_node &root);
    static bool plainAttributes(const pugi::xml_node &element);
    static bool plainText(pugi::xml_node text);
};

// Before the root only a declaration (first), comments and one document
// type; after it only comments.
bool PlainTreeReaderPrivate::plainTop(const pugi::xml_document &document) const
{
    bool root = false;
    bool doctype = false;
    bool first = true;
    for (const pugi::xml_node &node : document.children()) {
        switch (node.type()) {
        case pugi::node_declaration:
            if (!first || !plainDeclaration(node))
                return false;
            break;
        case pugi::node_comment:
            if (!plainComment(node))
                return false;
            break;
        case pugi::node_doctype:
            if (root || doctype || !plainDoctype(node))
                return false;
            doctype = true;
            break;
        case pugi::node_element:
            if (root || !plainTree(node))
                return false;
            root = true;
            break;
        default: // text, CDATA or a processing instruction outside the root
            return false;
        }
        first = false;
    }
    return root;
}

// At the very start, version 1.0, then at most encoding UTF-8 and standalone.
bool PlainTreeReaderPrivate::plainDeclaration(const pugi::xml_node &declaration) const
{
    if (declaration.name() != buffer + start + 2 || std::strncmp(buffer + start, "<?xml", 5) != 0)
        return false;
    pugi::xml_attribute a = declaration.first_attribute();
    if (!a || std::strcmp(a.name(), "version") != 0 || std::strcmp(a.value(), "1.0") != 0)
        return false;
    a = a.next_attribute();
    if (a && std::strcmp(a.name(), "encoding") == 0) {
        const char *value = a.value();
        if (!(std::strlen(value) == 5 && (value[0] | 0x20) == 'u' && (value[1] | 0x20) == 't'
              && (value[2] | 0x20) == 'f' && value[3] == '-' && value[4] == '8'))
            return false;
        a = a.next_attribute();
    }
    if (a && std::strcmp(a.name(), "standalone") == 0) {
        if (std::strcmp(a.value(), "yes") != 0 && std::strcmp(a.value(), "no") != 0)
            return false;
        a = a.next_attribute();
    }
    return !a;
}

// "<!DOCTYPE", white space, a name, nothing more.
bool PlainTreeReaderPrivate::plainDoctype(const pugi::xml_node &doctype) const
{
    const char *value = doctype.value();
    if (value <= buffer || value >= buffer + size)
        return false;
    const char *before = value;
    while (before > buffer && isSpace(static_cast<unsigned char>(before[-1])))
        --before;
    constexpr size_t Keyword = 9; // <!DOCTYPE
    if (before == value || size_t(before - buffer) < Keyword || std::strncmp(before - Keyword, "<!DOCTYPE", Keyword) != 0)
        return false;
    const char *end = plainNameEnd(value);
    return end && isAllSpace(end, std::strlen(end));
}

bool PlainTreeReaderPrivate::plainComment(const pugi::xml_node &comment)
{
    const char *value = comment.value();
    const size_t size = std::strlen(value);
    return !std::strstr(value, "--") && (size == 0 || value[size - 1] != '-');
}

// Names and attributes, text, comments; depth within the limit. Walked
// without recursion.
bool PlainTreeReaderPrivate::plainTree(const pugi::xml_node &root)
{
    int depth = 1; // of node
    for (pugi::xml_node node = root; node;) {
        switch (node.type()) {
        case pugi::node_element:
            if (depth > DomAccess::MaxNestingDepth || !isPlainName(node.name()) || !plainAttributes(node))
                return false;
            break;
        case pugi::node_pcdata:
            if (!plainText(node))
                return false;
            break;
        case pugi::node_cdata:
            break;
        case pugi::node_comment:
            if (!plainComment(node))
                return false;
            break;
        default:
            return false;
        }
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        node = node == root ? pugi::xml_node() : node.next_sibling();
    }
    return true;
}

// Plain names, each once (xmlns declares a namespace); values without '<'
// and with their references decoded.
bool PlainTreeReaderPrivate::plainAttributes(const pugi::xml_node &element)
{
    // Names are compared with those before them while few, sorted when many.
    constexpr int Few = 16;
    const char *few[Few];
    std::vector<const char *> many;
    int count = 0;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute(), ++count) {
        const char *name = a.name();
        if (!isPlainName(name) || (name[0] == 'x' && std::strcmp(name, "xmlns") == 0))
            return false;
        if (count < Few) {
            for (int i = 0; i < count; ++i) {
                if (few[i][0] == name[0] && std::strcmp(few[i], name) == 0)
                    return false;
            }
            few[count] = name;
        } else {
            if (many.empty())
                many.assign(few, few + Few);
            many.push_back(name);
        }
        const char *value = a.value();
        const char *special = std::strpbrk(value, "<&");
        if (!special)
            continue;
        if (*special == '<' || std::strchr(special, '<'))
            return false;
        std::string decoded;
        if (!decodeReferences(value, decoded) || !a.set_value(decoded.c_str()))
            return false;
    }
    if (!many.empty()) {
        std::sort(many.begin(), many.end(), [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
        for (size_t i = 1; i < many.size(); ++i) {
            if (std::strcmp(many[i - 1], many[i]) == 0)
                return false;
        }
    }
    return true;
}

// Text without "]]>", its references decoded. Text of nothing but space
// of any kind, as written or as referenced, is left to the DOM, whose rule
// for dropping it is its own.
bool PlainTreeReaderPrivate::plainText(pugi::xml_node text)
{
    const char *value = text.value();
    if (std::strstr(value, "]]>"))
        return false;
    if (!std::strchr(value, '&'))
        return !isAllUnicodeSpace(value);
    std::string decoded;
    return decodeReferences(value, decoded) && !isAllUnicodeSpace(decoded.c_str())
        && text.set_value(decoded.c_str());
}

PlainTreeReader::PlainTreeReader()
    : d(new PlainTreeReaderPrivate)
{
}

PlainTreeReader::~PlainTreeReader()
{
    delete d;
}

bool PlainTreeReader::read(const QByteArray &bytes, pugi::xml_document *document)
{
    document->reset();
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.constData());
    if (bytes.isEmpty() || !plainCharacters(begin, begin + bytes.size()))
        return false;
    // The document owns a copy that its names and values point into, so
    // that where a node stood in the file can be told. It ends in a 0 of
    // its own: pugixml puts one over the last byte, and a last character
    // of text after the root was lost with it.
    const size_t size = size_t(bytes.size()) + 1;
    auto *copy = static_cast<char *>(pugi::get_memory_allocation_function()(size));
    if (!copy)
        return false;
    std::memcpy(copy, bytes.constData(), size - 1);
    copy[size - 1] = '\0';
    d->buffer = copy;
    d->size = size;
    d->start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const bool plain = document->load_buffer_inplace_own(copy, size, Options, pugi::encoding_utf8)
        && d->plainTop(*document);
    d->buffer = nullptr;
    if (!plain)
        document->reset();
    return plain;
}

} // namespace Dorn
