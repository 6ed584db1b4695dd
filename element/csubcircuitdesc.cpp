#include "csubcircuitdesc.h"

#include "csubcircuitcomponent.h"
#include "csubcircuitdescscanner.h"
#include "domaccess.h"
#include "objectiterator.h"
#include "subcircuitformat.h"

#include "ixmlutils.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QXmlStreamReader>

using namespace SubCircuitFormat;

namespace {

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

bool quickPass = true;

QColor itemColor()
{
    CSubCircuitComponent *component = CSubCircuitComponent::instance();
    return component ? component->subCircuitItemColor() : QColor(Qt::cyan);
}

} // namespace

class CSubCircuitDescPrivate
{
public:
    QString filePath;
    // Built from the file on first request: most entries are listed, few
    // are placed, and a document costs several times its file in memory.
    QDomDocument document;
    bool documentBuilt = false;
    // The file as it was read, to tell whether the document would be built
    // from the same contents.
    bool readable = false;
    bool readQuickly = false;
    qint64 fileSize = 0;
    size_t fileHash = 0;
    QString readError;
    QString elementName;
    QString elementTypeName;
    // The symbol is drawn when first asked for: most entries are only listed.
    struct ElementCopy
    {
        bool present = false;
        QString name;
        // Copies of their own: the reader's strings may hold on to its whole buffer.
        QList<std::pair<QString, QString>> attributes;
        QByteArray text; // all text inside it, UTF-8
    };
    ElementCopy pixmapCopy;
    ElementCopy dimensionsCopy;
    QColor symbolColor; // the item colour when the file was read
    bool symbolDrawn = false;
    QPixmap symbolPixmap;
    Dorn::DataStore elementInfo;
    // A store as read, in file order, made when first asked for: its hash
    // costs more than a file's few entries, and most entries are only listed.
    struct LazyStore
    {
        mutable QList<std::pair<QString, QVariant>> entries;
        mutable Dorn::DataStore store;
        mutable bool made = false;
        void set(const QString &key, const QVariant &value) { entries.append({key, value}); }
        Dorn::DataStore get() const
        {
            if (!made) {
                for (const auto &[key, value] : std::as_const(entries))
                    store[key] = value;
                entries = {};
                made = true;
            }
            return store;
        }
    };
    LazyStore stParams;
    LazyStore iParams;
    LazyStore rParams;
    LazyStore igParams;
    LazyStore sParams;
    LazyStore outputVariables;
    LazyStore acOutputVariables;
    QStringList nodeNames;
    QStringList typeENodeNames;
    QStringList typeDNodeNames;
    QStringList typeTNodeNames;
    QStringList typePNodeNames;
    QStringList typeGNodeNames;
    // The type of each of nodeNames, as its place among nodeTypeNames (the
    // types read, each once): a listing reads one byte a node, and a few
    // strings, not a string for each of thousands of nodes. Past the first
    // Unshared types (a file of many) a node's type is kept apart.
    static constexpr uchar Unshared = 255;
    QByteArray nodeTypeOf;
    QStringList nodeTypeNames;
    QHash<qsizetype, QString> unsharedTypes; // node -> type
    void appendNodeType(QStringView type);
    QString typeOfNode(qsizetype i) const
    {
        const uchar k = uchar(nodeTypeOf.at(i));
        return k == Unshared ? unsharedTypes.value(i) : nodeTypeNames.at(k);
    }
    // The first node of each name, made when first asked for among many.
    mutable QHash<QString, qsizetype> nodeAt;
    mutable qsizetype lastNodeAt = -1; // where nodeType found the last one
    QString nodeType(const QString &name) const;

    // Reader is QXmlStreamReader or CSubCircuitDescScanner.
    template<typename Reader>
    bool stream(Reader &reader);
    template<typename Reader>
    bool copyElement(Reader &reader, int depth, ElementCopy *copy);
    void setDamage(const QString &why);
    void drawSymbol();
    void readSymbol(const QDomElement &pixmap, const QDomElement &dimensions);
    template<typename Attributes>
    void readNode(const Attributes &attributes);
    template<typename Attributes>
    void readOutputVariable(const Attributes &attributes);
    template<typename Attributes>
    void readParameter(const Attributes &attributes);
    LazyStore *parameterStore(QStringView type);
};

namespace {

// Refuses the file when an element opens deeper than any of ours nests: the
// document built from it later costs the square of its depth.
template<typename Reader>
bool withinDepth(Reader &reader, int depth)
{
    if (depth <= Dorn::DomAccess::MaxNestingDepth)
        return true;
    reader.raiseError(QStringLiteral("nested deeper than %1 elements").arg(Dorn::DomAccess::MaxNestingDepth));
    return false;
}

// A copy of an element kept as a small document of its own, for the symbol's
// readers, which take DOM elements.
QDomElement rebuild(QDomDocument &holder, const QString &name,
                    const QList<std::pair<QString, QString>> &attributes, const QByteArray &text)
{
    QDomElement e = holder.createElement(name);
    for (const auto &[attribute, value] : attributes)
        e.setAttribute(attribute, value);
    if (!text.isEmpty())
        e.appendChild(holder.createTextNode(QString::fromUtf8(text)));
    holder.appendChild(e);
    return e;
}

} // namespace

CSubCircuitDesc::CSubCircuitDesc(const QString &filePath)
    : d(new CSubCircuitDescPrivate)
{
    d->elementName = QFileInfo(filePath).fileName();
    d->filePath = filePath;
    d->elementTypeName = d->elementName;
    read();
}

CSubCircuitDesc::~CSubCircuitDesc()
{
    delete d;
}

void CSubCircuitDesc::reload()
{
    reset();
    read();
}

void CSubCircuitDesc::reset()
{
    auto *fresh = new CSubCircuitDescPrivate;
    fresh->elementName = d->elementName;
    fresh->filePath = d->filePath;
    fresh->elementTypeName = d->elementTypeName;
    delete d;
    d = fresh;
}

void CSubCircuitDesc::read()
{
    QFile file(d->filePath);
    // Unbuffered: the quick pass reads in chunks of its own.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        d->setDamage(QStringLiteral("cannot be read: %1").arg(file.errorString()));
        return;
    }
    if (quickPass) {
        CSubCircuitDescScanner scanner(&file);
        if (readFrom(scanner))
            return;
        file.seek(0);
    }
    readWithQt(file.readAll());
}

void CSubCircuitDesc::read(const QByteArray &bytes)
{
    if (quickPass) {
        CSubCircuitDescScanner scanner(bytes);
        if (readFrom(scanner))
            return;
    }
    readWithQt(bytes);
}

// False, with nothing read, when the quick pass does not vouch for the file.
bool CSubCircuitDesc::readFrom(CSubCircuitDescScanner &scanner)
{
    if (!d->stream(scanner)) {
        reset();
        return false;
    }
    d->readQuickly = true;
    readDone(scanner.bytesRead(), scanner.bytesHash());
    return true;
}

void CSubCircuitDesc::readWithQt(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    if (!d->stream(reader)) {
        // Not well-formed: nothing of what was read before the fault stays.
        const QString why = reader.error() == QXmlStreamReader::CustomError
            ? reader.errorString()
            : QStringLiteral("not XML: %1 (line %2, column %3)")
                  .arg(reader.errorString())
                  .arg(reader.lineNumber())
                  .arg(reader.columnNumber());
        reset();
        d->setDamage(why);
        return;
    }
    readDone(bytes.size(), CSubCircuitDescScanner::contentHash(bytes));
}

void CSubCircuitDesc::readDone(qint64 size, size_t hash)
{
    d->setDamage(d->readError);
    d->readable = true;
    d->symbolColor = itemColor();
    d->fileSize = size;
    d->fileHash = hash;
}

// One pass over the file, keeping only what the description answers; the
// whole file is read all the same, so a fault anywhere makes it unreadable.
template<typename Reader>
bool CSubCircuitDescPrivate::stream(Reader &reader)
{
    bool seenInfo = false;
    bool seenNodes = false, seenOutputs = false, seenParameters = false;
    enum class List { None, Nodes, OutputVariables, Parameters };
    List list = List::None;
    bool inInfo = false;
    int depth = 0;

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 3)
                list = List::None;
            else if (depth == 2)
                inInfo = false;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (!withinDepth(reader, depth))
            break;
        const auto name = reader.qualifiedName();
        if (depth == 1 && name != QLatin1String(SubCircuit)) {
            // Still read: only the root's children matter to a reader.
            readError = QStringLiteral("root element is <%1>, not <%2>").arg(name.toString(), text(SubCircuit));
        }
        if (depth == 2) {
            if (!pixmapCopy.present && name == QLatin1String(Pixmap)) {
                if (!copyElement(reader, depth, &pixmapCopy))
                    break;
                --depth;
            } else if (!dimensionsCopy.present && name == QLatin1String(Dimensions)) {
                if (!copyElement(reader, depth, &dimensionsCopy))
                    break;
                --depth;
            } else if (!seenInfo && name == QLatin1String(SubCircuitInfo)) {
                seenInfo = true;
                inInfo = true;
            }
        } else if (depth == 3 && inInfo) {
            if (!seenNodes && name == QLatin1String(Nodes)) {
                seenNodes = true;
                list = List::Nodes;
            } else if (!seenOutputs && name == QLatin1String(OutputVariables)) {
                seenOutputs = true;
                list = List::OutputVariables;
            } else if (!seenParameters && name == QLatin1String(Parameters)) {
                seenParameters = true;
                list = List::Parameters;
            }
        } else if (depth == 4 && list != List::None) {
            if (list == List::Nodes && name == QLatin1String(Node))
                readNode(reader.attributes());
            else if (list == List::OutputVariables && name == QLatin1String(OutputVariable))
                readOutputVariable(reader.attributes());
            else if (list == List::Parameters && name == QLatin1String(Parameter))
                readParameter(reader.attributes());
        }
    }
    return !reader.hasError();
}

// The element the reader stands on (at depth): its name, attributes and the
// text of everything inside it, as a DOM element's text() gives it. False
// when the file fails inside it.
template<typename Reader>
bool CSubCircuitDescPrivate::copyElement(Reader &reader, int depth, ElementCopy *copy)
{
    copy->present = true;
    copy->name = reader.qualifiedName().toString();
    const auto attributes = reader.attributes();
    for (const auto &a : attributes)
        copy->attributes.append({a.qualifiedName().toString(), a.value().toString()});
    QString text;
    int open = 1;
    while (open > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++open;
            if (!withinDepth(reader, depth + open - 1))
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --open;
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA() || !reader.isWhitespace())
                text += reader.text();
            break;
        default:
            break;
        }
    }
    copy->text = text.toUtf8();
    return !reader.hasError();
}

void CSubCircuitDescPrivate::drawSymbol()
{
    symbolDrawn = true;
    QDomDocument holder;
    const QDomElement pixmap = pixmapCopy.present
        ? rebuild(holder, pixmapCopy.name, pixmapCopy.attributes, pixmapCopy.text)
        : QDomElement();
    QDomDocument dimensionsHolder;
    const QDomElement dimensions = dimensionsCopy.present
        ? rebuild(dimensionsHolder, dimensionsCopy.name, dimensionsCopy.attributes, dimensionsCopy.text)
        : QDomElement();
    readSymbol(pixmap, dimensions);
    // Drawn: the copies are of no further use.
    pixmapCopy = ElementCopy();
    dimensionsCopy = ElementCopy();
}

void CSubCircuitDescPrivate::setDamage(const QString &why)
{
    readError = why;
    if (why.isEmpty())
        return;
    elementInfo[QStringLiteral("Error")] = why;
    elementInfo[QStringLiteral("Description")] = QStringLiteral("%1: damaged, %2").arg(elementName, why);
}

void CSubCircuitDescPrivate::readSymbol(const QDomElement &pixmap, const QDomElement &dimensionsElement)
{
    const qint64 pictureWidth = readInt(pixmap, text(Width));
    const qint64 pictureHeight = readInt(pixmap, text(Height));

    auto *xmlUtils = Dorn::findInterface<IXmlUtils>("com.tarnwick.IXmlUtils/1.0");
    if (!xmlUtils)
        return;
    QByteArray bytes;
    if (!pixmap.isNull())
        xmlUtils->readBinaryData(pixmap, bytes);
    // A picture that is negative, too large or larger than its bytes is no picture.
    const QPixmap picture = QPixmap::fromImage(pictureFromBytes(pictureWidth, pictureHeight, bytes));

    const SymbolDimensions dimensions = readDimensions(dimensionsElement);
    if (dimensions.width < 0 || dimensions.height < 0 || dimensions.width > MaxDimension
        || dimensions.height > MaxDimension)
        return;
    const int w = dimensions.width * GridSize;
    const int h = dimensions.height * GridSize;

    QPixmap canvas(w + 10, h + 10);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const QRect body(5, 5, w, h);
    painter.fillRect(body, symbolColor);
    if (!picture.isNull()) {
        if (dimensions.zoomFit) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawPixmap(body, picture);
        } else {
            const QPoint centre((w + 9) / 2, (h + 9) / 2);
            painter.drawPixmap(centre.x() - picture.width() / 2, centre.y() - picture.height() / 2, picture);
        }
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(5, 5), QPoint(w + 3, h + 3)));
    painter.end();
    symbolPixmap = canvas;
}

void CSubCircuitDescPrivate::appendNodeType(QStringView type)
{
    for (qsizetype k = 0; k < nodeTypeNames.size(); ++k) {
        if (nodeTypeNames.at(k) == type) {
            nodeTypeOf.append(char(k));
            return;
        }
    }
    if (nodeTypeNames.size() < Unshared) {
        nodeTypeOf.append(char(nodeTypeNames.size()));
        nodeTypeNames.append(type.toString());
        return;
    }
    unsharedTypes.insert(nodeTypeOf.size(), type.toString());
    nodeTypeOf.append(char(Unshared));
}

template<typename Attributes>
void CSubCircuitDescPrivate::readNode(const Attributes &attributes)
{
    const QString name = attributes.value(QLatin1String(ElementNodeName)).toString();
    const QStringView type = attributes.value(QLatin1String(ElementNodeType));
    nodeNames.append(name);
    appendNodeType(type);
    if (type == QLatin1String("t"))
        typeTNodeNames.append(name);
    else if (type == QLatin1String("e"))
        typeENodeNames.append(name);
    else if (type == QLatin1String("d"))
        typeDNodeNames.append(name);
    else if (type == QLatin1String("g"))
        typeGNodeNames.append(name);
    else if (type == QLatin1String("a"))
        typeENodeNames.append(name);
    else if (type == QLatin1String("p"))
        typePNodeNames.append(name);
    else
        typeENodeNames.append(name);
}

template<typename Attributes>
void CSubCircuitDescPrivate::readOutputVariable(const Attributes &attributes)
{
    const QString name = attributes.value(QLatin1String(Name)).toString();
    LazyStore &store = attributes.value(QLatin1String(OutVarType)) == QLatin1String(OutVarAC)
                                 ? acOutputVariables
                                 : outputVariables;
    store.set(name, QVariant(QString(QLatin1String(""))));
}

CSubCircuitDescPrivate::LazyStore *CSubCircuitDescPrivate::parameterStore(QStringView type)
{
    if (type == QLatin1String(RParams))
        return &rParams;
    if (type == QLatin1String(StParams))
        return &stParams;
    if (type == QLatin1String(IParams))
        return &iParams;
    if (type == QLatin1String(IgParams))
        return &igParams;
    if (type == QLatin1String(SParams))
        return &sParams;
    return nullptr;
}

template<typename Attributes>
void CSubCircuitDescPrivate::readParameter(const Attributes &attributes)
{
    if (LazyStore *store = parameterStore(attributes.value(QLatin1String(ParameterType)))) {
        store->set(attributes.value(QLatin1String(Name)).toString(),
                   QVariant(attributes.value(QLatin1String(ParameterValue)).toString()));
    }
}

bool CSubCircuitDesc::queryInterface(const QString &name, void **out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (name == QLatin1String("CSubCircuitDesc"))
        *out = this;
    else if (name == QLatin1String("IElementDesc"))
        *out = static_cast<IElementDesc *>(this);
    else if (name == QLatin1String("IElementBasicParametersDesc"))
        *out = static_cast<IElementBasicParametersDesc *>(this);
    else if (name == QLatin1String("IElementDescNodeInfo"))
        *out = static_cast<IElementDescNodeInfo *>(this);
    else if (name == QLatin1String("ISubCircuitElementDesc"))
        *out = static_cast<ISubCircuitElementDesc *>(this);
    else if (name == QLatin1String("ICircuitElementSymbol"))
        *out = static_cast<ICircuitElementSymbol *>(this);
    return *out != nullptr;
}

bool CSubCircuitDesc::destroySelf()
{
    delete this;
    return true;
}

QString CSubCircuitDesc::elementName() const { return d->elementName; }
QString CSubCircuitDesc::elementTypeName() const { return d->elementTypeName; }
int CSubCircuitDesc::elementKind() const { return 5; }
Dorn::DataStore CSubCircuitDesc::elementInfo() const { return d->elementInfo; }

QString CSubCircuitDesc::readError() const { return d->readError; }
bool CSubCircuitDesc::readQuickly() const { return d->readQuickly; }

void CSubCircuitDesc::setQuickPass(bool used)
{
    quickPass = used;
}

void CSubCircuitDesc::setRefusal(const QString &reason)
{
    d->elementInfo[QStringLiteral("Error")] = reason;
    d->elementInfo[QStringLiteral("Description")] = QStringLiteral("%1: refused, %2").arg(d->elementName, reason);
}

Dorn::DataStore CSubCircuitDesc::stParams() const { return d->stParams.get(); }
Dorn::DataStore CSubCircuitDesc::iParams() const { return d->iParams.get(); }
Dorn::DataStore CSubCircuitDesc::rParams() const { return d->rParams.get(); }
Dorn::DataStore CSubCircuitDesc::igParams() const { return d->igParams.get(); }
Dorn::DataStore CSubCircuitDesc::sParams() const { return d->sParams.get(); }
Dorn::DataStore CSubCircuitDesc::outputVariables() const { return d->outputVariables.get(); }
Dorn::DataStore CSubCircuitDesc::acOutputVariables() const { return d->acOutputVariables.get(); }

QStringList CSubCircuitDesc::nodeNames() const { return d->nodeNames; }

QString CSubCircuitDesc::nodeType(const QString &nodeName) const
{
    return d->nodeType(nodeName);
}

QString CSubCircuitDescPrivate::nodeType(const QString &name) const
{
    // A few nodes are searched; a hash pays only for many.
    constexpr qsizetype Searched = 16;
    if (nodeNames.size() <= Searched) {
        const qsizetype i = nodeNames.indexOf(name);
        return i < 0 ? QString(QLatin1String("")) : typeOfNode(i);
    }
    if (nodeAt.isEmpty()) {
        // Backwards: the first node of a name is written last.
        for (qsizetype i = nodeNames.size() - 1; i >= 0; --i)
            nodeAt.insert(nodeNames.at(i), i);
    }
    // A listing asks for every node in turn: the one after the last found is
    // tried first, so that a long list is read in order rather than all over
    // a hash too large for the processor's caches. Only where every name is
    // the first of its kind.
    const qsizetype next = lastNodeAt + 1;
    if (next < nodeNames.size() && nodeAt.size() == nodeNames.size() && nodeNames.at(next) == name) {
        lastNodeAt = next;
        return typeOfNode(next);
    }
    const auto found = nodeAt.constFind(name);
    if (found == nodeAt.constEnd())
        return QString(QLatin1String(""));
    lastNodeAt = found.value();
    return typeOfNode(found.value());
}

QColor CSubCircuitDesc::nodeColor(const QString &) const { return QColor(); }

QStringList CSubCircuitDesc::typeENodeNames() const { return d->typeENodeNames; }
QStringList CSubCircuitDesc::typeDNodeNames() const { return d->typeDNodeNames; }
QStringList CSubCircuitDesc::typeTNodeNames() const { return d->typeTNodeNames; }
QStringList CSubCircuitDesc::typePNodeNames() const { return d->typePNodeNames; }
QStringList CSubCircuitDesc::typeGNodeNames() const { return d->typeGNodeNames; }

QString CSubCircuitDesc::subCircuitFilePath() const
{
    return d->filePath.isEmpty() ? QString() : d->filePath;
}

QDomDocument CSubCircuitDesc::subCircuitDocument() const
{
    if (d->documentBuilt || !d->readable)
        return d->document;
    QFile file(d->filePath);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (bytes.size() != d->fileSize || CSubCircuitDescScanner::contentHash(bytes) != d->fileHash) {
        // Changed since it was read: what the file watcher would do a moment
        // later happens now, so that the document and the answers agree.
        auto *self = const_cast<CSubCircuitDesc *>(this);
        self->reset();
        self->read(bytes);
        if (!d->readable)
            return d->document;
    }
    if (!Dorn::DomAccess::parse(bytes, &d->document))
        d->document.clear();
    d->documentBuilt = true;
    return d->document;
}

QPixmap CSubCircuitDesc::symbolPixmap() const
{
    if (!d->symbolDrawn && d->readable)
        d->drawSymbol();
    return d->symbolPixmap;
}
QSizeF CSubCircuitDesc::symbolSize() const { return QSizeF(0, 0); }
void *CSubCircuitDesc::symbolObject() const { return nullptr; }
