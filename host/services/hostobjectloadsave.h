#pragma once

#include "subckthost_export.h"

#include "hostsavedobject.h"

#include <iqobjectloadsave.h>

// Saves an object's stored, writable meta-properties and, when it has
// IEditableProperties, its editable property values (as display text) into an
// element as child elements; loads them back onto an object of the same kind.
// Attributes of the element are left to the caller.
class SUBCKTHOST_EXPORT HostObjectLoadSave final : public QObject,
                                                   public virtual IQObjectLoadSave,
                                                   public virtual IQObjectLoadSaveExt
{
    Q_OBJECT
    Q_INTERFACES(IQObjectLoadSave IQObjectLoadSaveExt)

public:
    explicit HostObjectLoadSave(QObject *parent = nullptr);
    ~HostObjectLoadSave() override;

    QObject *containerObject() override { return this; }

    bool saveObject(QObject *object, QDomDocument doc, QDomElement element) override;
    bool loadObject(QObject *object, QDomDocument doc, QDomElement element) override;
    // What loadObject does, from the saved children however they were read.
    bool load(QObject *object, const HostSavedObject &saved);
    // IQObjectLoadSaveExt
    bool loadSavedObject(QObject *object, const SavedObjectRecord &saved) override { return load(object, saved); }
    // What saveObject writes, without a document (HostSavedObject::appendTo
    // writes it into one).
    HostSavedObject save(QObject *object) const;
};
