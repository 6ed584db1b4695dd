#pragma once

#include "icontainer.h"

class QMenu;

// containerObject() emits elementRightClicked(QString typeName, QMenu *menu)
// before the menu is shown, so receivers may add actions to it.
class IElementExplorer : virtual public IContainer
{
public:
    virtual QStringList listedTypeNames() const = 0;
};

Q_DECLARE_INTERFACE(IElementExplorer, "com.tarnwick.IElementExplorer/1.0")
