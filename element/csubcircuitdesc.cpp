#include "csubcircuitdesc.h"

#include "csubcircuitcomponent.h"
#include "domaccess.h"
#include "objectiterator.h"
#include "subcircuitformat.h"

#include "ixmlutils.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

#include <cstring>

#include <pugixml.hpp>

using namespace SubCircuitFormat;

namespace {

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

bool quickPass = true;

bool named(const pugi::xml_node &node, const char *name)
{
    return std::strcmp(node.name(), name) == 0;
}

// Null when absent, as the DOM's attribute() would not tell apart.
QString attribute(const pugi::xml_node &element, const char *name)
{
    const pugi::xml_attribute a = element.attribute(name);
    return a ? Dorn::DomAccess::text(a.value()) : QString();
}

// To tell whether the file changed since it was read.
size_t contentHash(const QByteArray &bytes)
{
    return qHashBits(bytes.constData(), size_t(bytes.size()));
}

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

    void readTree(const pugi::xml_document &tree);
    void readInfo(const pugi::xml_node &info);
    static void copyElement(const pugi::xml_node &element, ElementCopy *copy);
    void setDamage(const QString &why);
    void drawSymbol();
    void readSymbol(const QDomElement &pixmap, const QDomElement &dimensions);
    void readNode(const pugi::xml_node &node);
    void readOutputVariable(const pugi::xml_node &variable);
    void readParameter(const pugi::xml_node &parameter);
    LazyStore *parameterStore(const char *type);
};

namespace {

// A copy of an element kept as a small document of its own, for the symbol's
// readers, which take DOM elements.
QDomElement rebuild(QDomDocument &holder, const QString &name,
                    const QList<std::pair<QString, QString>> &attributes, const QByteArray &text)
{
    QDomElement e = holder.createElement(name);
    for (const auto &[attribute, value] : attributes)
        e.setAttribute(attribute, value);
    if (!text.isEmpty())
        e.appendChild(holder.createTextNode(Dorn::DomAccess::text(text.constData())));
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
    if (!file.open(QIODevice::ReadOnly)) {
        d->setDamage(QStringLiteral("cannot be read: %1").arg(file.errorString()));
        return;
    }
    read(file.readAll());
}

// The whole file is read all the same, so a fault anywhere makes it
// unreadable, with nothing of what came before the fault kept.
void CSubCircuitDesc::read(const QByteArray &bytes)
{
    pugi::xml_document tree;
    QString why;
    bool quick = false;
    const bool parsed = quickPass ? Dorn::DomAccess::parseTree(bytes, &tree, &why, &quick)
                                  : Dorn::DomAccess::parseTreeThroughDom(bytes, &tree, &why);
    if (!parsed) {
        d->setDamage(why);
        return;
    }
    d->readTree(tree);
    d->readQuickly = quick;
    d->setDamage(d->readError);
    d->readable = true;
    d->symbolColor = itemColor();
    d->fileSize = bytes.size();
    d->fileHash = contentHash(bytes);
}

// Only what the description answers: the first of each part, as a DOM
// query's element() finds it.
void CSubCircuitDescPrivate::readTree(const pugi::xml_document &tree)
{
    const pugi::xml_node root = tree.document_element();
    if (!named(root, SubCircuit)) {
        // Still read: only the root's children matter to a reader.
        readError = QStringLiteral("root element is <%1>, not <%2>").arg(Dorn::DomAccess::text(root.name()), text(SubCircuit));
    }
    bool seenInfo = false;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (!pixmapCopy.present && named(child, Pixmap)) {
            copyElement(child, &pixmapCopy);
        } else if (!dimensionsCopy.present && named(child, Dimensions)) {
            copyElement(child, &dimensionsCopy);
        } else if (!seenInfo && named(child, SubCircuitInfo)) {
            seenInfo = true;
            readInfo(child);
        }
    }
}

void CSubCircuitDescPrivate::readInfo(const pugi::xml_node &info)
{
    bool seenNodes = false, seenOutputs = false, seenParameters = false;
    for (pugi::xml_node list = info.first_child(); list; list = list.next_sibling()) {
        if (list.type() != pugi::node_element)
            continue;
        if (!seenNodes && named(list, Nodes)) {
            seenNodes = true;
            for (pugi::xml_node n = list.child(Node); n; n = n.next_sibling(Node))
                readNode(n);
        } else if (!seenOutputs && named(list, OutputVariables)) {
            seenOutputs = true;
            for (pugi::xml_node v = list.child(OutputVariable); v; v = v.next_sibling(OutputVariable))
                readOutputVariable(v);
        } else if (!seenParameters && named(list, Parameters)) {
            seenParameters = true;
            for (pugi::xml_node p = list.child(Parameter); p; p = p.next_sibling(Parameter))
                readParameter(p);
        }
    }
}

// The element's name, attributes and the text of everything inside it, as
// a DOM element's text() gives it. Walked without recursion.
void CSubCircuitDescPrivate::copyElement(const pugi::xml_node &element, ElementCopy *copy)
{
    copy->present = true;
    copy->name = Dorn::DomAccess::text(element.name());
    for (const pugi::xml_attribute &a : element.attributes())
        copy->attributes.append({Dorn::DomAccess::text(a.name()), Dorn::DomAccess::text(a.value())});
    for (pugi::xml_node node = element.first_child(); node;) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            copy->text += node.value();
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != element && !node.next_sibling())
            node = node.parent();
        node = node == element ? pugi::xml_node() : node.next_sibling();
    }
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

void CSubCircuitDescPrivate::readNode(const pugi::xml_node &node)
{
    const QString name = attribute(node, ElementNodeName);
    const pugi::xml_attribute typeAttribute = node.attribute(ElementNodeType);
    const char *type = typeAttribute.value();
    nodeNames.append(name);
    appendNodeType(typeAttribute ? Dorn::DomAccess::text(type) : QString());
    if (std::strcmp(type, "t") == 0)
        typeTNodeNames.append(name);
    else if (std::strcmp(type, "d") == 0)
        typeDNodeNames.append(name);
    else if (std::strcmp(type, "g") == 0)
        typeGNodeNames.append(name);
    else if (std::strcmp(type, "p") == 0)
        typePNodeNames.append(name);
    else // "e", "a" and any other
        typeENodeNames.append(name);
}

void CSubCircuitDescPrivate::readOutputVariable(const pugi::xml_node &variable)
{
    LazyStore &store = std::strcmp(variable.attribute(OutVarType).value(), OutVarAC) == 0 ? acOutputVariables
                                                                                         : outputVariables;
    store.set(attribute(variable, Name), QVariant(QString(QLatin1String(""))));
}

CSubCircuitDescPrivate::LazyStore *CSubCircuitDescPrivate::parameterStore(const char *type)
{
    if (std::strcmp(type, RParams) == 0)
        return &rParams;
    if (std::strcmp(type, StParams) == 0)
        return &stParams;
    if (std::strcmp(type, IParams) == 0)
        return &iParams;
    if (std::strcmp(type, IgParams) == 0)
        return &igParams;
    if (std::strcmp(type, SParams) == 0)
        return &sParams;
    return nullptr;
}

void CSubCircuitDescPrivate::readParameter(const pugi::xml_node &parameter)
{
    if (LazyStore *store = parameterStore(parameter.attribute(ParameterType).value()))
        store->set(attribute(parameter, Name), QVariant(attribute(parameter, ParameterValue)));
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
    if (bytes.size() != d->fileSize || contentHash(bytes) != d->fileHash) {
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
