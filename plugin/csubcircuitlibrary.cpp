// The library half of the component: library files as element types, and the
// element explorer's commands on them.
#include "csubcircuitcomponent.h"

#include "csubcircuitcomponent_p.h"
#include "csubcircuit.h"
#include "csubcircuitbuilder.h"
#include "csubcircuitdesc.h"
#include "hostprojecttransfer.h"
#include "objectiterator.h"
#include "subcircuitformat.h"

#include "domaccess.h"
#include "icircuit.h"
#include "icircuitelementsymbol.h"
#include "ielementdesc.h"
#include "ielementdescdict.h"
#include "iprojectpart.h"
#include "ixmlutils.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QMainWindow>
#include <QMessageBox>
#include <QSet>

// Type names are library file names, so the path is the library directory plus the name, with no
// extension added.
QString CSubCircuitComponent::libraryPath(const QString &typeName) const
{
    return subCircuitsDirectory() + QLatin1Char('/') + typeName;
}

bool CSubCircuitComponentPrivate::addDescription(const QString &path)
{
    // Nothing is registered before the host's description dictionary is known; returning false
    // also stops the caller from watching the file.
    if (!elementDescDict)
        return false;
    // A path already registered is reloaded in place and reported as not new, so it is not added
    // to the watcher twice.
    if (CSubCircuitDesc *desc = descMap.value(path)) {
        desc->reload();
        return false;
    }
    // The new description goes both to the host's dictionary and to descMap, which owns it.
    auto *desc = new CSubCircuitDesc(path);
    elementDescDict->addElementDesc(desc);
    descMap.insert(path, desc);
    return true;
}

void CSubCircuitComponent::registerSubCircuitFile(const QString &absolutePath)
{
    // Placed elements follow an entry registered anew.
    if (CSubCircuitDesc *desc = d->descMap.value(absolutePath)) {
        reloadEntry(desc);
        return;
    }
    // Only a file new to the map is watched, and only when the dictionary existed to register it.
    if (d->addDescription(absolutePath))
        d->watcher.addPath(absolutePath);
}

void CSubCircuitComponent::slotSubCircuitFileChanged(const QString &path)
{
    // Paths that are not in the map, whether retired or never registered, are ignored.
    CSubCircuitDesc *desc = d->descMap.value(path);
    if (!desc)
        return;
    // A file removed is the directory's business.
    if (!QFile::exists(path)) {
        slotSubCircuitDirectoryChanged();
        return;
    }
    // The reload comes before re-watching and re-listing, so the dictionary lists the new content.
    reloadEntry(desc);
    // Editors that save by writing a new file and renaming it drop the path
    // from the watcher; keep watching the entry once it is back.
    if (!d->watcher.files().contains(path))
        d->watcher.addPath(path);
    // Listed anew, so whoever shows the type reads it again.
    if (d->elementDescDict) {
        d->elementDescDict->removeElementDesc(desc);
        d->elementDescDict->addElementDesc(desc);
    }
}

void CSubCircuitComponent::slotSubCircuitDirectoryChanged()
{
    // The library files now present, as absolute paths, filtered to library file names.
    const QStringList present = [this] {
        QStringList paths;
        QDir library(subCircuitsDirectory());
        const QFileInfoList entries = library.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (SubCircuitFormat::isLibraryFileName(entry.fileName()))
                paths.append(entry.absoluteFilePath());
        }
        return paths;
    }();
    const QStringList known = d->descMap.keys();
    const QSet<QString> presentSet(present.cbegin(), present.cend());
    // A known path that is gone is withdrawn from the dictionary and the watcher, and moved to
    // retired instead of being deleted.
    for (const QString &path : known) {
        if (presentSet.contains(path))
            continue;
        CSubCircuitDesc *desc = d->descMap.take(path);
        if (d->elementDescDict)
            d->elementDescDict->removeElementDesc(desc);
        d->watcher.removePath(path);
        d->retired.append(desc);
    }
    // New files go through registerSubCircuitFile, which adds and watches them.
    for (const QString &path : present) {
        if (!d->descMap.contains(path))
            registerSubCircuitFile(path);
    }
}

ICircuitElement *CSubCircuitComponent::createElement(const QString &typeName)
{
    if (!d->elementDescDict)
        return nullptr;
    IElementDesc *desc = d->elementDescDict->elementDesc(typeName);
    // No dictionary or an unknown type gives null without any refusal.
    if (!desc)
        return nullptr;
    // Internal elements of other library types come back here through the
    // host's factory; only the outermost call speaks.
    static int depth = 0;
    ++depth;
    QString refusal;
    ICircuitElement *element = CSubCircuitBuilder::build(desc, this, this, &refusal);
    --depth;
    if (element) {
        // Tracked by QPointer so that usesOf can find the element while it lives; entries for
        // destroyed elements are pruned there.
        d->madeElements.append(element->containerObject());
        return element;
    }
    // An empty refusal is a silent failure: nothing is marked or logged.
    if (refusal.isEmpty())
        return nullptr;

    // The refusal is set on the entry found under the type's library path at every nesting level,
    // but the warning is printed only at depth 0.
    if (CSubCircuitDesc *library = d->descMap.value(libraryPath(typeName))) {
        library->setRefusal(refusal);
        // Announced again, so the explorer shows the entry as refused.
        d->elementDescDict->removeElementDesc(library);
        d->elementDescDict->addElementDesc(library);
    }
    if (depth == 0)
        qWarning("%s not placed: %s", qPrintable(typeName), qPrintable(refusal));
    return nullptr;
}

bool CSubCircuitComponent::destroyElement(ICircuitElement *)
{
    // Always answers false and destroys nothing.
    return false;
}

ICircuitElementSymbol *CSubCircuitComponent::loadSymbol(IElementDesc *desc)
{
    // The description itself supplies the symbol through queryInterface; a null description, or
    // one without that interface, gives null.
    void *symbol = nullptr;
    if (desc && desc->queryInterface(QStringLiteral("ICircuitElementSymbol"), &symbol))
        return static_cast<ICircuitElementSymbol *>(symbol);
    return nullptr;
}

void CSubCircuitComponent::slotElementRightClicked(const QString &name, QMenu *menu)
{
    // Only names that are library file names get the commands, and the name is remembered for the
    // slots the actions trigger.
    if (!menu || !SubCircuitFormat::isLibraryFileName(name))
        return;
    d->currentSubCircuitName = name;

    // The actions live as long as the menu they were made for.
    auto *edit = new QAction(QStringLiteral("Edit %1").arg(name), menu);
    auto *open = new QAction(QStringLiteral("Open %1 - internal circuit").arg(name), menu);
    auto *remove = new QAction(QStringLiteral("Remove %1").arg(name), menu);
    menu->addAction(edit);
    menu->addAction(open);
    menu->addAction(remove);

    // Remove is disabled whenever the host's circuit holds any element at all, not only elements
    // of this type.
    if (d->circuit && d->circuit->elementCount() != 0)
        remove->setEnabled(false);

    connect(edit, &QAction::triggered, this, &CSubCircuitComponent::slotEditSubCircuit);
    connect(open, &QAction::triggered, this, &CSubCircuitComponent::slotOpenSubCircuit);
    connect(remove, &QAction::triggered, this, &CSubCircuitComponent::slotRemoveSubCircuit);
}

void CSubCircuitComponent::slotOpenSubCircuit()
{
    // Uses the name stored by the last right-click.
    const QString path = libraryPath(d->currentSubCircuitName);
    const Dorn::DomAccess access(path);
    const QDomElement element =
        access.query(QLatin1String(SubCircuitFormat::RootedProjectFilePath)).element();

    auto *xmlUtils = static_cast<IXmlUtils *>(findHostObject("com.tarnwick.IXmlUtils/1.0"));
    // Missing XML utilities, or a missing project interface below, end the command without a
    // message.
    if (!xmlUtils)
        return;
    QByteArray bytes;
    xmlUtils->readBinaryData(element, bytes);
    bytes = SubCircuitFormat::decompressProject(bytes);
    // Without a project in the file there is nothing to open; loading an
    // empty one would only set the user's circuit aside.
    if (bytes.isEmpty())
        return;

    auto *project = static_cast<IProjectPart *>(findHostObject("com.tarnwick.IProjectPart/1.0"));
    if (!project)
        return;
    QString error;
    // Only a failure is reported, with the error text the transfer filled in.
    if (!HostProjectTransfer::loadProject(project, bytes, &error))
        QMessageBox::information(mainWindow(), tr("Open Failure"), error);
}

QStringList CSubCircuitComponentPrivate::usesOf(const QString &typeName)
{
    // Drops the entries of destroyed elements, so only live elements are counted.
    madeElements.removeAll(QPointer<QObject>());
    QStringList uses;
    for (const QPointer<QObject> &object : std::as_const(madeElements)) {
        auto *element = qobject_cast<CSubCircuit *>(object.data());
        // Elements are matched by the type name of their description.
        if (!element || !element->elementDesc() || element->elementDesc()->elementTypeName() != typeName)
            continue;
        ICircuit *holder = element->circuit();
        auto *outer = holder ? qobject_cast<CSubCircuit *>(holder->containerObject()) : nullptr;
        QString where;
        // An element whose holder's container is another sub-circuit element is nested, and is
        // reported by the outer element's caption and type.
        if (outer) {
            where = QStringLiteral("inside %1 (%2)").arg(outer->caption(),
                                                         outer->elementDesc() ? outer->elementDesc()->elementTypeName()
                                                                              : QString());
        } else if (!holder) {
            where = QStringLiteral("in no circuit");
        } else {
            bool open = false;
            // The open circuit is scanned by pointer; an element held by any other circuit counts
            // as set aside.
            for (int i = 0; circuit && i < circuit->elementCount() && !open; ++i)
                open = circuit->element(i) == static_cast<ICircuitElement *>(element);
            where = open ? QStringLiteral("in the open circuit") : QStringLiteral("in a circuit set aside");
        }
        // Each line is the caption followed by the place, e.g. "X1 in the open circuit".
        uses.append(QStringLiteral("%1 %2").arg(element->caption(), where));
    }
    return uses;
}

void CSubCircuitComponent::slotRemoveSubCircuit()
{
    const QString name = d->currentSubCircuitName;
    const QString path = libraryPath(name);
    const QStringList uses = d->usesOf(name);
    // Removal is refused while any live element of this type exists, whether nested or set aside.
    if (!uses.isEmpty()) {
        QMessageBox::warning(componentHostWidget(), QStringLiteral("Remove refused"),
                             QStringLiteral("%1 is in use and cannot be removed:\n%2")
                                 .arg(name, uses.join(QLatin1Char('\n'))),
                             QMessageBox::Ok);
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        componentHostWidget(), QStringLiteral("Remove confirmation"),
        QStringLiteral("Are you sure you want to delete ") + name
            + QStringLiteral(" from your list of subcircuits? Note: This action cannot be reverted!"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The default button is No.
    if (answer != QMessageBox::Yes)
        return;

    // The file goes first: a type withdrawn while its file stays would come
    // back at the next start.
    d->watcher.removePath(path);
    QFile file(path);
    if (!file.remove()) {
        d->watcher.addPath(path);
        QMessageBox::warning(componentHostWidget(), QStringLiteral("Remove failed"),
                             QStringLiteral("%1 could not be deleted: %2\nIt stays in your list of subcircuits.")
                                 .arg(name, file.errorString()),
                             QMessageBox::Ok);
        return;
    }
    CSubCircuitDesc *desc = d->descMap.value(path);
    if (d->elementDescDict && desc)
        d->elementDescDict->removeElementDesc(desc);
    d->descMap.remove(path);
    // Deleted outright rather than retired, because usesOf found no live element using it.
    delete desc;
}
