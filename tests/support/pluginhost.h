#pragma once

// Shared by the plugin's tests: the reference host started through the
// framework with the plugin loaded from the build tree, as the application
// does, plus small helpers to reach the host and answer message boxes.

#include "csubcircuitcomponent.h"
#include "csubcircuitwriter.h"
#include "hostcircuit.h"
#include "referencehost.h"

#include "componentfactory.h"
#include "objectiterator.h"
#include "icircuitelement.h"
#include "icircuitsolver.h"
#include "ieditableproperties.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace PluginHost {

inline QString libraryDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/SubCircuits");
}

// An empty library folder.
inline void cleanLibrary()
{
    QDir(libraryDirectory()).removeRecursively();
    QDir().mkpath(libraryDirectory());
}

// A library folder holding only a copy of the entry file at path, under its
// own name.
inline bool libraryWith(const QString &path)
{
    cleanLibrary();
    return QFile::copy(path, libraryDirectory() + QLatin1Char('/') + QFileInfo(path).fileName());
}

// A temporary folder of this test's own, so that files of tests running at
// the same time do not count as this one's leftovers.
inline QString usePrivateTempDir()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/tmp");
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    qputenv("TMPDIR", QFile::encodeName(path));
    return path;
}

// The host without the services named, then the plugin; error receives why
// the plugin was refused.
inline bool start(const QStringList &omittedServices = {}, QString *error = nullptr)
{
    ReferenceHost::registerComponents(omittedServices);
    QString refusal;
    if (!Dorn::ComponentFactory::instance().loadPlugin(QStringLiteral(SUBCIRCUIT_PLUGIN), &refusal)) {
        qWarning("%s", qPrintable(refusal));
        if (error)
            *error = refusal;
        return false;
    }
    Dorn::ComponentFactory::instance().startComponents();
    return CSubCircuitComponent::instance() != nullptr;
}

inline void stop()
{
    Dorn::ComponentFactory::instance().stopComponents();
}

template<typename T>
T *service(const char *interfaceId)
{
    return static_cast<T *>(CSubCircuitComponent::findHostObject(interfaceId));
}

inline HostCircuit *circuit()
{
    auto *solver = service<ICircuitSolver>("com.tarnwick.ICircuitSolver/1.0");
    return solver ? qobject_cast<HostCircuit *>(solver->circuit()->containerObject()) : nullptr;
}

// The RC low-pass the pictures show: a source on IN, R from IN to OUT and C
// from OUT to node 0.
struct RcLowPass
{
    ICircuitElement *source;
    ICircuitElement *r;
    ICircuitElement *c;
};

inline RcLowPass placeRcLowPass(HostCircuit *circuit)
{
    ICircuitElement *v1 = circuit->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *r1 = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *c1 = circuit->placeElement(QStringLiteral("capacitor"));
    circuit->connectTerminal(v1->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    circuit->connectTerminal(r1->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    circuit->connectTerminal(r1->elementNode(QStringLiteral("n")), QStringLiteral("OUT"));
    circuit->connectTerminal(c1->elementNode(QStringLiteral("p")), QStringLiteral("OUT"));
    circuit->connectTerminal(c1->elementNode(QStringLiteral("n")), QStringLiteral("0"));
    circuit->connectTerminal(v1->elementNode(QStringLiteral("n")), QStringLiteral("0"));
    return {v1, r1, c1};
}

inline IEditableProperties *propertiesOf(ICircuitElement *element)
{
    return static_cast<IEditableProperties *>(
        element->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
}

inline int propertyIndex(ICircuitElement *element, const QString &group, const QString &name)
{
    IEditableProperties *properties = propertiesOf(element);
    for (int i = 0; i < properties->propertyCount(); ++i) {
        if (properties->propertyGroup(i) == group && properties->propertyName(i) == name)
            return i;
    }
    return -1;
}

inline void setParameter(ICircuitElement *element, const QString &group, const QString &name,
                         const QVariant &value)
{
    propertiesOf(element)->setPropertyValue(propertyIndex(element, group, name), value);
}

// Clicks button on the next modal message box, once it is up.
inline void answerMessageBox(QMessageBox::StandardButton button, QString *text = nullptr)
{
    QTimer::singleShot(0, qApp, [button, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            answerMessageBox(button, text);
            return;
        }
        if (text)
            *text = box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(button)->click();
    });
}

// Writes name.subckt into the library from the host's current circuit.
inline QString writeSubCircuit(const QString &name, const SubCircuitContents &contents)
{
    CSubCircuitWriter writer(circuit(), libraryDirectory());
    if (writer.writeSubCircuit(name, contents) != CSubCircuitWriter::Result::Written)
        return QString();
    return writer.filePath(name);
}

} // namespace PluginHost
