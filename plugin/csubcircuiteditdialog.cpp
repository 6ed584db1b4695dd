/*
 * Presets the save wizard from a library file so that its entry can be edited. loadSubCircuitFile
 * reads the file's XML and opens its stored internal circuit as the host's project. It then
 * rebuilds the symbol's picture, size, placement and terminals from the file. Output variables and
 * parameters the file exposes are matched back to the wizard's tree items by element and original
 * name, then checked and renamed, and whatever matches nothing is reported in one warning. Its
 * only state of its own is the last error text, read through errorString() after a false return.
 */
#include "csubcircuiteditdialog.h"

#include "csubcircuitcomponent.h"
#include "csubcircuiteditor.h"
#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"
#include "subcircuitformat.h"

#include <domaccess.h>
#include <icircuit.h>
#include <icircuitelement.h>
#include <ixmlutils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTreeWidgetItem>

using namespace SubCircuitFormat;

namespace {

QString attribute(const QDomElement &element, const char *name)
{
    return element.attribute(QLatin1String(name));
}

// The terminal an original name stands for: the element's caption, "_", the
// terminal's name (which may hold "_" itself).
ICircuitElementNode *terminalOf(ICircuitElement *element, const QString &originalName)
{
    // A null element, such as an ID the reopened circuit does not hold, finds no terminal.
    if (!element)
        return nullptr;
    // As a drop on the symbol names it.
    const QString prefix = element->elementName() + QLatin1Char('_');
    // Tried first so that a terminal name holding "_" survives: for caption "U1" and original name
    // "U1_in_a", the prefix "U1_" leaves "in_a".
    if (originalName.startsWith(prefix)) {
        if (ICircuitElementNode *node = element->elementNode(originalName.mid(prefix.size())))
            return node;
    }
    // Fallback when the caption does not match: only the text after the last "_" is looked up, so
    // "X_in_a" looks for "a".
    return element->elementNode(originalName.split(QLatin1Char('_')).last());
}

} // namespace

// Holds the message of the last failed load.
class CSubCircuitEditDialogPrivate
{
public:
    QString error;
};

CSubCircuitEditDialog::CSubCircuitEditDialog(QWidget *parent)
    : CSubCircuitSaveDialog(parent)
    , d(new CSubCircuitEditDialogPrivate)
{
    setWindowTitle(tr("Edit SubCircuit"));
}

CSubCircuitEditDialog::~CSubCircuitEditDialog()
{
    delete d;
}

QString CSubCircuitEditDialog::errorString() const
{
    return d->error;
}

bool CSubCircuitEditDialog::loadSubCircuitFile(const QString &path)
{
    // Binary payloads in the file are read through the host's XML utilities, so without them, or
    // without a way to open a circuit, nothing is loaded and the project stays as it was.
    auto *xmlUtils = static_cast<IXmlUtils *>(CSubCircuitComponent::findHostObject("com.tarnwick.IXmlUtils/1.0"));
    if (!xmlUtils || !canOpenCircuit()) {
        d->error = tr("The host offers no way to edit a circuit.");
        return false;
    }

    QFile file(path);
    QDomDocument document;
    // A file that cannot be opened and a file that cannot be parsed give the same message, naming
    // the path with native separators.
    if (!file.open(QIODevice::ReadOnly) || !Dorn::DomAccess::parse(file.readAll(), &document)) {
        d->error = tr("Could not read %1.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const Dorn::DomAccess access(document);

    // The whole file name without its extension: the name itself may hold dots.
    QString name = QFileInfo(path).fileName();
    // A name without the library extension is kept whole.
    if (name.endsWith(QLatin1String(FileExtension)))
        name.chop(int(qstrlen(FileExtension)));
    setSubCircuitName(name);

    QByteArray bytes;
    xmlUtils->readBinaryData(access.query(QLatin1String(ProjectFilePath)).element(), bytes);
    // The bytes stored under ProjectFilePath go through decompressProject before they are opened;
    // when opening fails, d->error already holds the reason openCircuit gave.
    if (!openCircuit(decompressProject(bytes), &d->error))
        return false;
    // This may be null; each lookup below checks for it and then takes the kept-binding branch.
    ICircuit *circuit = this->circuit();

    CSubCircuitEditor *symbolEditor = subCircuitEditor();
    CSubCircuitItem *symbol = symbolEditor->symbolItem();
    const QDomElement root = document.documentElement();
    const QDomElement pixmap = root.firstChildElement(QLatin1String(Pixmap));
    QByteArray pictureData;
    // With no pixmap element, pictureData stays empty.
    if (!pixmap.isNull())
        xmlUtils->readBinaryData(pixmap, pictureData);
    // A size the bytes do not hold reads as no picture, never out of range.
    const QImage picture = pictureFromBytes(readInt(pixmap, QLatin1String(Width)),
                                            readInt(pixmap, QLatin1String(Height)), pictureData);
    symbol->setPixmap(QPixmap::fromImage(picture));

    // The dimensions carry the zoom-fit flag as well as the size, and the flag picks the pixmap
    // placement below.
    const SymbolDimensions dimensions = readDimensions(root.firstChildElement(QLatin1String(Dimensions)));
    symbolEditor->setSymbolSize(QSize(dimensions.width, dimensions.height));
    // Kept, so that OK without changes writes the placement the file had.
    symbol->setPixmapPlacement(dimensions.zoomFit ? ZoomFit : AlignCenter);

    // Each node element under the terminal path becomes a terminal item on the symbol, in file
    // order.
    for (QDomElement n = access.query(QLatin1String(TerminalNodesPath)).element(); !n.isNull();
         n = n.nextSiblingElement(QLatin1String(Node))) {
        auto *item = new CSubCircuitNodeItem(symbol);
        QColor color;
        // An unknown color name leaves the QColor invalid.
        color.setNamedColor(attribute(n, Color));
        item->setBrush(color);
        item->setPos(readInt(n, QLatin1String(X)), readInt(n, QLatin1String(Y)));
        const QString originalName = attribute(n, ElementNodeOriginalName);
        ICircuitElement *element = circuit ? circuit->element(readInt(n, QLatin1String(ElementID))) : nullptr;
        // The item is bound to the element's own terminal when it is found by caption prefix or by
        // the last part of the name.
        if (ICircuitElementNode *terminal = terminalOf(element, originalName)) {
            NodeRef ref;
            ref.kind = NodeRef::ElementNodeKind;
            ref.elementNode = terminal;
            item->setNodeRef(ref);
        } else if (n.hasAttribute(QLatin1String(ElementID))) {
            // Not found in this circuit: kept whole and shown marked, never
            // stripped to a bare position.
            SubCircuitKeptBinding kept;
            // A negative ID is stored as 0.
            kept.elementId = qMax(0, readInt(n, QLatin1String(ElementID)));
            kept.type = attribute(n, ElementNodeType);
            kept.color = attribute(n, Color);
            item->setKeptBinding(kept);
        }
        // Both names are set in every case, including a node with no element ID at all, which
        // leaves the item unbound.
        item->setOriginalName(originalName);
        item->setName(attribute(n, ElementNodeName));
        symbol->addNodeItem(item);
    }

    // Exposed entries that match nothing in the circuit cannot be shown; the
    // user is told which, since OK will not write them again.
    QStringList unmatched;
    // The tree items are fetched once. An output variable's parent item carries its element in
    // ElementOrKindRole, and that element is compared with the file's.
    const QList<QTreeWidgetItem *> outputs = outputVariableItems();
    for (QDomElement v = access.query(QLatin1String(OutputVariablesPath)).element(); !v.isNull();
         v = v.nextSiblingElement(QLatin1String(OutputVariable))) {
        ICircuitElement *element = circuit ? circuit->element(readInt(v, QLatin1String(ElementID))) : nullptr;
        const QString originalName = attribute(v, OriginalName);
        bool matched = false;
        // Every matching item is checked and renamed, not only the first one.
        for (QTreeWidgetItem *item : outputs) {
            QTreeWidgetItem *parent = item->parent();
            if (!parent || parent->data(0, ElementOrKindRole).value<ICircuitElement *>() != element
                || item->text(0) != originalName) {
                continue;
            }
            // The file's exposed name replaces the original name as the item's text.
            item->setText(0, attribute(v, Name));
            item->setCheckState(0, Qt::Checked);
            matched = true;
        }
        if (!matched)
            unmatched.append(tr("output variable %1 (%2 of element %3)")
                                 .arg(attribute(v, Name), originalName, attribute(v, ElementID)));
    }

    const QList<QTreeWidgetItem *> parameters = parameterItems();
    for (QDomElement p = access.query(QLatin1String(ParametersPath)).element(); !p.isNull();
         p = p.nextSiblingElement(QLatin1String(Parameter))) {
        ICircuitElement *element = circuit ? circuit->element(readInt(p, QLatin1String(ElementID))) : nullptr;
        const QString originalName = attribute(p, OriginalName);
        bool matched = false;
        for (QTreeWidgetItem *item : parameters) {
            QTreeWidgetItem *groupItem = item->parent();
            // A parameter sits one level deeper than an output variable, under a group item below
            // the element item, so the element is the grandparent.
            QTreeWidgetItem *elementItem = groupItem ? groupItem->parent() : nullptr;
            if (!elementItem || elementItem->data(0, ElementOrKindRole).value<ICircuitElement *>() != element
                || item->text(0) != originalName) {
                continue;
            }
            item->setText(0, attribute(p, Name));
            item->setCheckState(0, Qt::Checked);
            // Ungrouped stays without a group value, as in a fresh wizard.
            if (readGroup(p) != 0)
                item->setData(0, GroupRole, attribute(p, Group));
            matched = true;
        }
        if (!matched)
            unmatched.append(tr("parameter %1 (%2 of element %3)")
                                 .arg(attribute(p, Name), originalName, attribute(p, ElementID)));
    }
    // The entry name is recorded before the warning, whether or not any entries went unmatched.
    setEditedEntryName(name);
    // Unmatched entries do not fail the load; the user is only warned.
    if (!unmatched.isEmpty()) {
        QMessageBox::warning(this, tr("Entries not found"),
                             tr("These exposed entries of %1 match nothing in its circuit; OK does not "
                                "write them again:\n%2")
                                 .arg(name, unmatched.join(QLatin1Char('\n'))));
    }
    return true;
}

