#pragma once

#include "subcircuit_export.h"

#include "abstractcomponent.h"
#include "iaboutdata.h"
#include "icircuitelementfactory.h"
#include "icircuitelementsymbolloader.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

class QDomDocument;

class QMenu;
class CSubCircuitDesc;
class CSubCircuitComponentPrivate;

// The one component of the plugin: wires the sub-circuit library into the
// host, serves its element types and symbols under the key "subckt", and
// offers the library commands of the element explorer.
class SUBCIRCUIT_EXPORT CSubCircuitComponent final : public Dorn::AbstractComponent,
                                                     virtual public IAboutData,
                                                     virtual public ICircuitElementFactory,
                                                     virtual public ICircuitElementSymbolLoader
{
    Q_OBJECT
    Q_INTERFACES(IAboutData ICircuitElementFactory ICircuitElementSymbolLoader)
    Q_PROPERTY(QString SubCircuitItemColorName READ subCircuitItemColorName WRITE setSubCircuitItemColorName
                   STORED true DESIGNABLE true SCRIPTABLE true)

public:
    CSubCircuitComponent();
    ~CSubCircuitComponent() override;

    static CSubCircuitComponent *instance();
    // "<application dir>/SubCircuits", created when missing.
    static QString subCircuitsDirectory();
    // The first object of the framework's registry that answers interfaceId.
    static void *findHostObject(const char *interfaceId, QString *objectName = nullptr,
                                Dorn::AbstractComponent **owner = nullptr);

    QColor subCircuitItemColor() const;
    QString subCircuitItemColorName() const;
    void setSubCircuitItemColorName(const QString &name);

    // Adds a library file, or reloads it when it is registered already.
    void registerSubCircuitFile(const QString &absolutePath);
    // Reloads an entry whose file changed and rebuilds the elements placed
    // from it; the component's child "entryUpdates" (CSubCircuitUpdateNotifier)
    // tells of them.
    void reloadEntry(CSubCircuitDesc *desc);
    // Make Sub-circuit from Selection, for the host: the save wizard on a
    // part of the user's circuit (CSubCircuitExtractDialog, which says what
    // project and terminals hold), and the entry it wrote registered.
    // Answers "typeName" and "connections" (terminal -> net of the user's
    // circuit); empty when cancelled or the part could not be opened.
    Q_INVOKABLE QVariantMap makeSubCircuitFromPart(const QByteArray &project, const QVariantList &terminals);
    // The edit dialog on the library entry of that type (amp.subckt), as
    // the explorer's "Edit" offers it; for the host's views of an entry.
    Q_INVOKABLE void editEntry(const QString &typeName);

    // Dorn::AbstractComponent
    QObject *fetchObject(const QString &completeName) const override;
    QWidget *fetchWidget(const QString &completeName) const override;
    void creationAnnounced() override;
    void initializeComponent() override;
    void finalizeComponent() override;

    // IContainer
    QObject *containerObject() override;

    // IAboutData
    QString productName() const override;
    QString organization() const override;
    QImage logo() const override;
    QString version() const override;
    QString shortDescription() const override;
    QString homepage() const override;
    QString contactUrl() const override;
    QList<AboutPerson> teamMembers() const override;
    QList<AboutPerson> contributors() const override;
    QString license() const override;
    QString legalNotice() const override;

    // ICircuitElementFactory
    ICircuitElement *createElement(const QString &typeName) override;
    bool destroyElement(ICircuitElement *element) override;

    // ICircuitElementSymbolLoader
    ICircuitElementSymbol *loadSymbol(IElementDesc *desc) override;

protected slots:
    void slotElementRightClicked(const QString &name, QMenu *menu);
    void slotEditSubCircuit();
    void slotSubCircuitFileChanged(const QString &path);
    void slotSubCircuitDirectoryChanged();
    void slotOpenSubCircuit();
    void slotRemoveSubCircuit();
    // The host's menus reach these through the object named "controller".
    void saveAsSubCircuit();
    void loadSubCircuit();

private:
    void keepFormerNames(CSubCircuitDesc *desc, const QDomDocument &before);
    QString libraryPath(const QString &typeName) const;
    // Runs the edit dialog on a library file and reloads what it wrote.
    void editSubCircuitFile(const QString &path);

    CSubCircuitComponentPrivate *const d;
};
