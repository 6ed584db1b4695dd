#include "csubcircuitdesc.h"

#include "csubcircuitcomponent.h"
#include "objectiterator.h"
#include "subcircuitformat.h"

#include "ixmlutils.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

using namespace SubCircuitFormat;

namespace {

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Bodies beyond this many grid points per side read as no picture: the
// canvas would be too large to allocate.
constexpr int MaxBodyGridPoints = MaxPictureSide / GridSize;

QDomElement subCircuitInfoList(const QDomDocument &document, const char *listTag)
{
    return document.documentElement().firstChildElement(text(SubCircuitInfo)).firstChildElement(text(listTag));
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
    QDomDocument document;
    QString elementName;
    QString elementTypeName;
    QPixmap symbolPixmap;
    Dorn::DataStore elementInfo;
    Dorn::DataStore stParams;
    Dorn::DataStore iParams;
    Dorn::DataStore rParams;
    Dorn::DataStore igParams;
    Dorn::DataStore sParams;
    Dorn::DataStore outputVariables;
    Dorn::DataStore acOutputVariables;
    QStringList nodeNames;
    QStringList typeENodeNames;
    QStringList typeDNodeNames;
    QStringList typeTNodeNames;
    QStringList typePNodeNames;
    QStringList typeGNodeNames;

    void readSymbol(const QDomElement &root);
    void readNodes(const QDomElement &root);
    void readOutputVariables(const QDomElement &root);
    void readParameters(const QDomElement &root);
    Dorn::DataStore *parameterStore(const QString &type);
};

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
    auto *fresh = new CSubCircuitDescPrivate;
    fresh->elementName = d->elementName;
    fresh->filePath = d->filePath;
    fresh->elementTypeName = d->elementTypeName;
    delete d;
    d = fresh;
    read();
}

void CSubCircuitDesc::read()
{
    QFile file(d->filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    d->document.clear();
    if (!d->document.setContent(&file)) {
        d->document.clear();
        return;
    }
    const QDomElement root = d->document.documentElement();
    d->readSymbol(root);
    d->readNodes(root);
    d->readOutputVariables(root);
    d->readParameters(root);
}

void CSubCircuitDescPrivate::readSymbol(const QDomElement &root)
{
    const QDomElement pixmap = root.firstChildElement(text(Pixmap));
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

    const SymbolDimensions dimensions = readDimensions(root.firstChildElement(text(Dimensions)));
    if (dimensions.width < 0 || dimensions.height < 0 || dimensions.width > MaxBodyGridPoints
        || dimensions.height > MaxBodyGridPoints)
        return;
    const int w = dimensions.width * GridSize;
    const int h = dimensions.height * GridSize;

    QPixmap canvas(w + 10, h + 10);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const QRect body(5, 5, w, h);
    painter.fillRect(body, itemColor());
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

void CSubCircuitDescPrivate::readNodes(const QDomElement &root)
{
    const QDomElement nodes = root.firstChildElement(text(SubCircuitInfo)).firstChildElement(text(Nodes));
    for (QDomElement node = nodes.firstChildElement(text(Node)); !node.isNull();
         node = node.nextSiblingElement(text(Node))) {
        const QString name = node.attribute(text(ElementNodeName));
        const QString type = node.attribute(text(ElementNodeType));
        nodeNames.append(name);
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
}

void CSubCircuitDescPrivate::readOutputVariables(const QDomElement &root)
{
    const QDomElement list =
        root.firstChildElement(text(SubCircuitInfo)).firstChildElement(text(OutputVariables));
    for (QDomElement variable = list.firstChildElement(text(OutputVariable)); !variable.isNull();
         variable = variable.nextSiblingElement(text(OutputVariable))) {
        const QString name = variable.attribute(text(Name));
        Dorn::DataStore &store =
            variable.attribute(text(OutVarType)) == QLatin1String(OutVarAC) ? acOutputVariables : outputVariables;
        store[name] = QVariant(QString(QLatin1String("")));
    }
}

Dorn::DataStore *CSubCircuitDescPrivate::parameterStore(const QString &type)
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

void CSubCircuitDescPrivate::readParameters(const QDomElement &root)
{
    const QDomElement list = root.firstChildElement(text(SubCircuitInfo)).firstChildElement(text(Parameters));
    for (QDomElement parameter = list.firstChildElement(text(Parameter)); !parameter.isNull();
         parameter = parameter.nextSiblingElement(text(Parameter))) {
        if (Dorn::DataStore *store = parameterStore(parameter.attribute(text(ParameterType))))
            (*store)[parameter.attribute(text(Name))] = QVariant(parameter.attribute(text(ParameterValue)));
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

Dorn::DataStore CSubCircuitDesc::stParams() const { return d->stParams; }
Dorn::DataStore CSubCircuitDesc::iParams() const { return d->iParams; }
Dorn::DataStore CSubCircuitDesc::rParams() const { return d->rParams; }
Dorn::DataStore CSubCircuitDesc::igParams() const { return d->igParams; }
Dorn::DataStore CSubCircuitDesc::sParams() const { return d->sParams; }
Dorn::DataStore CSubCircuitDesc::outputVariables() const { return d->outputVariables; }
Dorn::DataStore CSubCircuitDesc::acOutputVariables() const { return d->acOutputVariables; }

QStringList CSubCircuitDesc::nodeNames() const { return d->nodeNames; }

QString CSubCircuitDesc::nodeType(const QString &nodeName) const
{
    const QDomElement nodes = subCircuitInfoList(d->document, Nodes);
    for (QDomElement node = nodes.firstChildElement(text(Node)); !node.isNull();
         node = node.nextSiblingElement(text(Node))) {
        if (node.attribute(text(ElementNodeName)) == nodeName)
            return node.attribute(text(ElementNodeType));
    }
    return QString(QLatin1String(""));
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

QDomDocument CSubCircuitDesc::subCircuitDocument() const { return d->document; }

QPixmap CSubCircuitDesc::symbolPixmap() const { return d->symbolPixmap; }
QSizeF CSubCircuitDesc::symbolSize() const { return QSizeF(0, 0); }
void *CSubCircuitDesc::symbolObject() const { return nullptr; }
