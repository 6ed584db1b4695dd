#include "csubcircuitdescscanner.h"

#include "domaccess.h"

#include <QVarLengthArray>

#include <cstring>

namespace {

using Byte = unsigned char;

// What a byte below 0x80 is to text and attribute values.
enum Kind : Byte {
    Plain,    // stands for itself
    Space,    // ' ', tab, line feed
    Return,   // carriage return
    Open,     // '<'
    Amp,      // '&'
    Bracket,  // ']': may close "]]>"
    Forbidden // control characters XML does not allow
};

constexpr Kind kindOf(int c)
{
    if (c == ' ' || c == '\t' || c == '\n')
        return Space;
    if (c == '\r')
        return Return;
    if (c < 0x20)
        return Forbidden;
    if (c == '<')
        return Open;
    if (c == '&')
        return Amp;
    if (c == ']')
        return Bracket;
    return Plain;
}

struct KindTable
{
    Kind kind[128];
    constexpr KindTable() : kind()
    {
        for (int c = 0; c < 128; ++c)
            kind[c] = kindOf(c);
    }
};
constexpr KindTable Kinds;

constexpr bool isNameStart(Byte c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr bool isNameChar(Byte c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

constexpr bool isSpace(Byte c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A character XML allows, leaving out the byte order mark, which Qt's
// decoder may drop.
constexpr bool isAllowed(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the well-formed UTF-8 sequence at p (its first byte 0x80 or
// above) of a character XML allows, or 0.
int sequenceLength(const Byte *p, const Byte *end)
{
    const Byte c = p[0];
    int length = 0;
    char32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return isAllowed(code) ? length : 0;
}

bool startsWith(const Byte *p, const Byte *end, const char *literal)
{
    const size_t n = strlen(literal);
    return size_t(end - p) >= n && memcmp(p, literal, n) == 0;
}

void appendUtf8(QByteArray *out, char32_t c)
{
    if (c < 0x80) {
        out->append(char(c));
    } else if (c < 0x800) {
        out->append(char(0xC0 | (c >> 6)));
        out->append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->append(char(0xE0 | (c >> 12)));
        out->append(char(0x80 | ((c >> 6) & 0x3F)));
        out->append(char(0x80 | (c & 0x3F)));
    } else {
        out->append(char(0xF0 | (c >> 18)));
        out->append(char(0x80 | ((c >> 12) & 0x3F)));
        out->append(char(0x80 | ((c >> 6) & 0x3F)));
        out->append(char(0x80 | (c & 0x3F)));
    }
}

// The reference at p ('&'): the character it stands for and the byte after
// it, or a null end when it is no reference Qt's reader resolves without a
// document type.
struct Reference
{
    char32_t character = 0;
    const Byte *next = nullptr;
};

Reference reference(const Byte *p, const Byte *end)
{
    static const struct
    {
        const char *text;
        char character;
    } named[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
    Reference r;
    if (end - p >= 2 && p[1] != '#') {
        for (const auto &n : named) {
            if (startsWith(p, end, n.text)) {
                r.character = char32_t(n.character);
                r.next = p + strlen(n.text);
                break;
            }
        }
        return r;
    }
    if (end - p < 4) // "&#0;" at the least
        return r;
    const Byte *q = p + 2;
    const bool hex = q < end && *q == 'x';
    if (hex)
        ++q;
    const Byte *digits = q;
    char32_t value = 0;
    while (q < end && q - digits < 8) {
        const Byte c = *q;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + char32_t(digit);
        ++q;
    }
    if (q == digits || q >= end || *q != ';' || !isAllowed(value))
        return r;
    r.character = value;
    r.next = q + 1;
    return r;
}

struct Span
{
    const Byte *begin = nullptr;
    qsizetype size = 0;
};

struct RawAttribute
{
    Span name;
    Span value;
    bool plain = true; // the value is its bytes: no reference, tab or line feed
};

constexpr int MaxAttributes = 32;

// A hash of a byte stream taken 8 bytes at a time, whatever pieces the
// stream comes in: enough to tell whether a file changed.
class StreamHash
{
public:
    void add(const Byte *bytes, qsizetype size)
    {
        length += quint64(size);
        while (size > 0 && tailSize > 0 && tailSize < 8) {
            tail[tailSize++] = *bytes++;
            --size;
        }
        if (tailSize == 8) {
            mix(tail);
            tailSize = 0;
        }
        while (size >= 8) {
            mix(bytes);
            bytes += 8;
            size -= 8;
        }
        while (size > 0) {
            tail[tailSize++] = *bytes++;
            --size;
        }
    }
    size_t result() const
    {
        quint64 h = state;
        for (int i = 0; i < tailSize; ++i)
            h = (h ^ tail[i]) * Prime;
        h ^= length;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return size_t(h);
    }

private:
    static constexpr quint64 Prime = 0x100000001b3ULL;
    void mix(const Byte *word)
    {
        quint64 w;
        memcpy(&w, word, 8);
        state = (state ^ w) * Prime;
    }
    quint64 state = 0xcbf29ce484222325ULL;
    quint64 length = 0;
    Byte tail[8] = {};
    int tailSize = 0;
};

} // namespace

class CSubCircuitDescScannerPrivate
{
public:
    enum class Phase { Prolog, Content, Epilog, Done };

    // The bytes at hand: the whole input, or the buffer's part read so far
    // and not yet passed.
    const Byte *begin = nullptr;
    const Byte *p = nullptr;
    const Byte *end = nullptr;
    // Reading from a device: no more to come once atEof.
    QIODevice *device = nullptr;
    QByteArray buffer;
    qsizetype chunkSize = 0;
    qint64 offset = 0; // of begin in the input
    bool atEof = true;
    // A check of the current token met the end of the bytes at hand while
    // more may come: the token is scanned again once more is read.
    bool starved = false;
    StreamHash hash;

    Phase phase = Phase::Prolog;
    bool refused = false;
    bool seenDoctype = false;
    bool pendingEnd = false; // an empty element's end comes next
    // Names of the open elements, one after the other: the bytes at hand move.
    QVarLengthArray<char, 512> openNames;
    QVarLengthArray<qsizetype, 64> openSizes;
    Span name;
    QVarLengthArray<RawAttribute, 8> attributes;
    // The text just read.
    Span run;
    bool runWhitespace = false;
    bool runPlain = false; // its bytes alone, as one token of Qt's
    bool runCData = false;
    QString text;

    QXmlStreamReader::TokenType refuse()
    {
        refused = true;
        phase = Phase::Done;
        return QXmlStreamReader::Invalid;
    }

    // Whether there is a byte at p; if not and more may come, starved.
    bool more()
    {
        if (p < end)
            return true;
        starved = starved || !atEof;
        return false;
    }
    // Whether n bytes are at hand from p; if not and more may come, starved.
    bool have(qsizetype n)
    {
        if (end - p >= n)
            return true;
        starved = starved || !atEof;
        return false;
    }
    bool at(const char *literal)
    {
        const qsizetype n = qsizetype(strlen(literal));
        return have(n) && memcmp(p, literal, size_t(n)) == 0;
    }
    // A UTF-8 sequence or a reference is judged on its longest form at hand.
    int sequence() { return have(4) || atEof ? sequenceLength(p, end) : 0; }
    bool skipReference()
    {
        const Reference r = have(12) || atEof ? reference(p, end) : Reference();
        p = r.next ? r.next : p;
        return r.next != nullptr;
    }

    bool refill(const Byte *mark);
    QXmlStreamReader::TokenType next();
    QXmlStreamReader::TokenType token();
    bool skipSpace()
    {
        const Byte *from = p;
        while (more() && isSpace(*p))
            ++p;
        return p != from;
    }
    bool skipCharacter();
    bool scanName(Span *out);
    bool scanDeclaration();
    bool scanDoctype();
    bool scanComment();
    bool scanCData();
    bool scanText();
    QXmlStreamReader::TokenType startTag();
    QXmlStreamReader::TokenType endTag();
    bool scanAttributeValue(RawAttribute *attribute);
    void pushOpen(const Span &element)
    {
        openNames.append(reinterpret_cast<const char *>(element.begin), element.size);
        openSizes.append(element.size);
    }
    Span topOpen() const
    {
        const qsizetype size = openSizes.last();
        return {reinterpret_cast<const Byte *>(openNames.constData()) + openNames.size() - size, size};
    }
    void popOpen()
    {
        openNames.resize(openNames.size() - openSizes.last());
        openSizes.removeLast();
        if (openSizes.isEmpty())
            phase = Phase::Epilog;
    }
    static QString decode(const RawAttribute &attribute);
};

// Keeps the bytes from mark on, reads more after them and scans from mark
// again. A token longer than a chunk is read on with as much again each
// time, so that it is scanned anew only a few times.
bool CSubCircuitDescScannerPrivate::refill(const Byte *mark)
{
    if (atEof)
        return false;
    const qsizetype from = mark - begin;
    const qsizetype kept = end - mark;
    offset += from;
    const qsizetype wanted = std::max(chunkSize, kept);
    if (buffer.size() < kept + wanted)
        buffer.resize(kept + wanted);
    char *data = buffer.data();
    if (kept > 0 && from > 0)
        memmove(data, data + from, size_t(kept));
    const qint64 n = device->read(data + kept, wanted);
    // A file reads short only at its end (a read error ends it early: it
    // then reads as truncated).
    if (n <= 0 || (n < wanted && !device->isSequential()))
        atEof = true;
    if (n > 0)
        hash.add(reinterpret_cast<const Byte *>(data + kept), n);
    begin = reinterpret_cast<const Byte *>(data);
    p = begin;
    end = begin + kept + std::max<qint64>(n, 0);
    return true;
}

bool CSubCircuitDescScannerPrivate::skipCharacter()
{
    const Byte c = *p;
    if (c < 0x80) {
        if (Kinds.kind[c] == Forbidden)
            return false;
        ++p;
        return true;
    }
    const int n = sequence();
    p += n;
    return n != 0;
}

bool CSubCircuitDescScannerPrivate::scanName(Span *out)
{
    if (!more() || !isNameStart(*p))
        return false;
    const Byte *from = p++;
    while (more() && isNameChar(*p))
        ++p;
    *out = {from, p - from};
    return true;
}

// <?xml version="1.0" encoding="UTF-8"?>, the encoding optional; nothing else.
bool CSubCircuitDescScannerPrivate::scanDeclaration()
{
    p += 5; // "<?xml"
    // = and one of values, quoted.
    auto quoted = [this](std::initializer_list<const char *> values) {
        if (!more() || *p != '=')
            return false;
        ++p;
        skipSpace();
        if (!more() || (*p != '"' && *p != '\''))
            return false;
        const Byte quote = *p++;
        for (const char *value : values) {
            const qsizetype n = qsizetype(strlen(value));
            if (at(value) && have(n + 1) && p[n] == quote) {
                p += n + 1;
                return true;
            }
        }
        return false;
    };
    if (!skipSpace() || !at("version"))
        return false;
    p += 7;
    skipSpace();
    if (!quoted({"1.0"}))
        return false;
    const bool spaced = skipSpace();
    if (spaced && at("encoding")) {
        p += 8;
        skipSpace();
        if (!quoted({"UTF-8", "utf-8"}))
            return false;
        skipSpace();
    }
    if (!at("?>"))
        return false;
    p += 2;
    return true;
}

// <!DOCTYPE Name>: a name alone, no identifiers, no declarations.
bool CSubCircuitDescScannerPrivate::scanDoctype()
{
    p += 9; // "<!DOCTYPE"
    Span doctypeName;
    if (!skipSpace() || !scanName(&doctypeName))
        return false;
    skipSpace();
    if (!more() || *p != '>')
        return false;
    ++p;
    return true;
}

// Allowed characters up to the first "--", which must close the comment.
bool CSubCircuitDescScannerPrivate::scanComment()
{
    p += 4; // "<!--"
    while (more()) {
        if (*p == '-' && have(2) && p[1] == '-') {
            if (!have(3) || p[2] != '>')
                return false;
            p += 3;
            return true;
        }
        if (!skipCharacter())
            return false;
    }
    return false;
}

bool CSubCircuitDescScannerPrivate::scanCData()
{
    p += 9; // "<![CDATA["
    run.begin = p;
    while (more()) {
        if (*p == ']' && at("]]>")) {
            run.size = p - run.begin;
            p += 3;
            runWhitespace = false;
            runPlain = false;
            runCData = true;
            return true;
        }
        if (!skipCharacter())
            return false;
    }
    return false;
}

// Character data up to the next '<' or the end.
bool CSubCircuitDescScannerPrivate::scanText()
{
    run.begin = p;
    bool white = true;
    bool plain = true;
    while (more()) {
        const Byte c = *p;
        if (c >= 0x80) {
            if (!skipCharacter())
                return false;
            white = false;
            continue;
        }
        switch (Kinds.kind[c]) {
        case Open:
            goto done;
        case Space:
            ++p;
            break;
        case Return:
            plain = false;
            ++p;
            break;
        case Amp:
            if (!skipReference())
                return false;
            plain = false;
            white = false;
            break;
        case Bracket:
            if (at("]]>"))
                return false;
            white = false;
            ++p;
            break;
        case Forbidden:
            return false;
        default:
            white = false;
            ++p;
            break;
        }
    }
done:
    run.size = p - run.begin;
    runWhitespace = white;
    runPlain = plain;
    runCData = false;
    return true;
}

bool CSubCircuitDescScannerPrivate::scanAttributeValue(RawAttribute *attribute)
{
    if (!more() || (*p != '"' && *p != '\''))
        return false;
    const Byte quote = *p++;
    const Byte *from = p;
    bool plain = true;
    while (true) {
        if (!more())
            return false;
        const Byte c = *p;
        if (c == quote)
            break;
        if (c >= 0x80) {
            if (!skipCharacter())
                return false;
            continue;
        }
        switch (Kinds.kind[c]) {
        case Space:
            if (c != ' ')
                plain = false;
            ++p;
            break;
        case Amp:
            if (!skipReference())
                return false;
            plain = false;
            break;
        // A carriage return is left to Qt's reader (its line end handling).
        case Return:
        case Open:
        case Forbidden:
            return false;
        default:
            ++p;
            break;
        }
    }
    attribute->value = {from, p - from};
    attribute->plain = plain;
    ++p; // the quote
    return true;
}

QXmlStreamReader::TokenType CSubCircuitDescScannerPrivate::startTag()
{
    ++p; // '<'
    if (!scanName(&name) || openSizes.size() >= Dorn::DomAccess::MaxNestingDepth)
        return QXmlStreamReader::Invalid;
    attributes.clear();
    bool empty = false;
    while (true) {
        const bool spaced = skipSpace();
        if (!more())
            return QXmlStreamReader::Invalid;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (!have(2) || p[1] != '>')
                return QXmlStreamReader::Invalid;
            p += 2;
            empty = true;
            break;
        }
        RawAttribute attribute;
        if (!spaced || attributes.size() >= MaxAttributes || !scanName(&attribute.name))
            return QXmlStreamReader::Invalid;
        // Namespace declarations are left to Qt's reader.
        if (attribute.name.size == 5 && memcmp(attribute.name.begin, "xmlns", 5) == 0)
            return QXmlStreamReader::Invalid;
        for (const RawAttribute &other : std::as_const(attributes)) {
            if (other.name.size == attribute.name.size
                && memcmp(other.name.begin, attribute.name.begin, size_t(attribute.name.size)) == 0)
                return QXmlStreamReader::Invalid;
        }
        skipSpace();
        if (!more() || *p != '=')
            return QXmlStreamReader::Invalid;
        ++p;
        skipSpace();
        if (!scanAttributeValue(&attribute))
            return QXmlStreamReader::Invalid;
        attributes.append(attribute);
    }
    if (starved)
        return QXmlStreamReader::Invalid;
    pushOpen(name);
    pendingEnd = empty;
    phase = Phase::Content;
    return QXmlStreamReader::StartElement;
}

QXmlStreamReader::TokenType CSubCircuitDescScannerPrivate::endTag()
{
    p += 2; // "</"
    if (openSizes.isEmpty() || !scanName(&name))
        return QXmlStreamReader::Invalid;
    const Span top = topOpen();
    if (top.size != name.size || memcmp(top.begin, name.begin, size_t(name.size)) != 0)
        return QXmlStreamReader::Invalid;
    skipSpace();
    if (!more() || *p != '>')
        return QXmlStreamReader::Invalid;
    ++p;
    if (starved)
        return QXmlStreamReader::Invalid;
    popOpen();
    return QXmlStreamReader::EndElement;
}

// The next token, or NoToken after something the description is not told
// of (a comment, the declaration, the document type, white space outside
// the root), or Invalid. Changes nothing but p while starved.
QXmlStreamReader::TokenType CSubCircuitDescScannerPrivate::token()
{
    if (!more()) {
        if (starved || phase != Phase::Epilog)
            return QXmlStreamReader::Invalid;
        phase = Phase::Done;
        return QXmlStreamReader::EndDocument;
    }
    if (*p != '<') {
        if (phase == Phase::Content)
            return scanText() ? QXmlStreamReader::Characters : QXmlStreamReader::Invalid;
        // Outside the root only white space.
        return skipSpace() ? QXmlStreamReader::NoToken : QXmlStreamReader::Invalid;
    }
    if (!have(2))
        return QXmlStreamReader::Invalid;
    const Byte second = p[1];
    if (second == '/')
        return phase == Phase::Content ? endTag() : QXmlStreamReader::Invalid;
    if (second == '!') {
        if (at("<!--"))
            return scanComment() ? QXmlStreamReader::NoToken : QXmlStreamReader::Invalid;
        if (phase == Phase::Content && at("<![CDATA["))
            return scanCData() ? QXmlStreamReader::Characters : QXmlStreamReader::Invalid;
        if (phase == Phase::Prolog && !seenDoctype && at("<!DOCTYPE")) {
            if (!scanDoctype() || starved)
                return QXmlStreamReader::Invalid;
            seenDoctype = true;
            return QXmlStreamReader::NoToken;
        }
        return QXmlStreamReader::Invalid;
    }
    if (second == '?') {
        // Only the declaration, first thing in the input.
        const bool first = offset == 0 && p == begin;
        return first && at("<?xml") && scanDeclaration() ? QXmlStreamReader::NoToken : QXmlStreamReader::Invalid;
    }
    if (phase == Phase::Epilog)
        return QXmlStreamReader::Invalid;
    return startTag();
}

QXmlStreamReader::TokenType CSubCircuitDescScannerPrivate::next()
{
    if (phase == Phase::Done)
        return QXmlStreamReader::Invalid;
    if (pendingEnd) {
        pendingEnd = false;
        popOpen();
        return QXmlStreamReader::EndElement; // name is still the element's
    }
    while (true) {
        const Byte *mark = p;
        starved = false;
        const QXmlStreamReader::TokenType type = token();
        if (starved) {
            if (!refill(mark))
                return refuse();
            continue;
        }
        if (type == QXmlStreamReader::Invalid)
            return refuse();
        if (type != QXmlStreamReader::NoToken)
            return type;
    }
}

QString CSubCircuitDescScannerPrivate::decode(const RawAttribute &attribute)
{
    const char *bytes = reinterpret_cast<const char *>(attribute.value.begin);
    if (attribute.plain)
        return attribute.value.size == 0 ? QString(QLatin1String("")) : QString::fromUtf8(bytes, attribute.value.size);
    // Tab and line feed read as a space; references as their characters.
    QByteArray out;
    out.reserve(attribute.value.size);
    const Byte *q = attribute.value.begin;
    const Byte *stop = q + attribute.value.size;
    while (q < stop) {
        const Byte c = *q;
        if (c == '&') {
            const Reference r = reference(q, stop);
            appendUtf8(&out, r.character);
            q = r.next;
        } else {
            out.append(c == '\t' || c == '\n' ? ' ' : char(c));
            ++q;
        }
    }
    return QString::fromUtf8(out);
}

QStringView CSubCircuitDescScanner::Attributes::value(QLatin1String qualifiedName) const
{
    for (const Attribute &a : *this) {
        if (a.qualifiedName() == qualifiedName)
            return a.value();
    }
    return QStringView();
}

CSubCircuitDescScanner::CSubCircuitDescScanner(QByteArrayView bytes)
    : d(new CSubCircuitDescScannerPrivate)
{
    d->begin = reinterpret_cast<const Byte *>(bytes.data());
    d->p = d->begin;
    d->end = d->begin + bytes.size();
    d->hash.add(d->begin, bytes.size());
}

namespace {

// One chunk's buffer lent from scanner to scanner: a library is read one
// file after the other, and a fresh buffer each time costs fresh pages.
QByteArray &spareBuffer()
{
    static thread_local QByteArray spare;
    return spare;
}

} // namespace

CSubCircuitDescScanner::CSubCircuitDescScanner(QIODevice *device, qsizetype chunkSize)
    : d(new CSubCircuitDescScannerPrivate)
{
    d->device = device;
    d->chunkSize = std::max<qsizetype>(chunkSize, 1);
    d->atEof = false;
    d->buffer.swap(spareBuffer()); // empty when another scanner has it
}

CSubCircuitDescScanner::~CSubCircuitDescScanner()
{
    if (d->device && d->buffer.capacity() <= 2 * DefaultChunkSize)
        spareBuffer().swap(d->buffer);
    delete d;
}

QXmlStreamReader::TokenType CSubCircuitDescScanner::readNext()
{
    return d->next();
}

bool CSubCircuitDescScanner::atEnd() const
{
    return d->phase == CSubCircuitDescScannerPrivate::Phase::Done;
}

bool CSubCircuitDescScanner::hasError() const
{
    return d->refused;
}

void CSubCircuitDescScanner::raiseError(const QString &)
{
    d->refuse();
}

QLatin1String CSubCircuitDescScanner::qualifiedName() const
{
    return QLatin1String(reinterpret_cast<const char *>(d->name.begin), d->name.size);
}

CSubCircuitDescScanner::Attributes CSubCircuitDescScanner::attributes() const
{
    Attributes result;
    result.reserve(d->attributes.size());
    for (const RawAttribute &a : std::as_const(d->attributes)) {
        result.append(Attribute(QString::fromLatin1(reinterpret_cast<const char *>(a.name.begin), a.name.size),
                                CSubCircuitDescScannerPrivate::decode(a)));
    }
    return result;
}

bool CSubCircuitDescScanner::isWhitespace() const
{
    return d->runWhitespace;
}

bool CSubCircuitDescScanner::isCDATA() const
{
    return d->runCData;
}

QStringView CSubCircuitDescScanner::text()
{
    if (!d->runPlain) {
        d->refuse();
        return QStringView();
    }
    d->text = QString::fromUtf8(reinterpret_cast<const char *>(d->run.begin), d->run.size);
    return d->text;
}

qint64 CSubCircuitDescScanner::bytesRead() const
{
    return d->device ? d->offset + (d->end - d->begin) : d->end - d->begin;
}

size_t CSubCircuitDescScanner::bytesHash() const
{
    return d->hash.result();
}

size_t CSubCircuitDescScanner::contentHash(QByteArrayView bytes)
{
    StreamHash hash;
    hash.add(reinterpret_cast<const Byte *>(bytes.data()), bytes.size());
    return hash.result();
}
