/*
 * Builds the test doubles that tests/host/fakeelement.h declares. The factory makes an element
 * only for type names holding ".test", and every element it makes points at the factory's one
 * descriptor. Each element owns two terminals, "in" and "out", and keeps a list of property values
 * in the same order. Setting a value emits nodeNameChanged for the terminal at that index.
 * liveCount goes up in the constructor and down in the destructor, so a test can check that the
 * elements it made were deleted.
 */
#include "fakeelement.h"

#include <icircuitoutputvariable.h>

#include <QTextStream>

// Counts FakeElement objects now alive; it is shared by all instances.
int FakeElement::liveCount = 0;

bool FakeDesc::queryInterface(const QString &name, void **out)
{
    if (!out)
        return false;
    *out = name == QLatin1String("IElementDesc") ? static_cast<IElementDesc *>(this) : nullptr;
    return *out != nullptr;
}

FakeElement::FakeElement(FakeDesc *desc, QObject *parent)
    : QObject(parent)
    , m_desc(desc)
{
    ++liveCount;
    // Terminals and values are appended in pairs, so index 0 is "in" and index 1 is "out" in both
    // lists, and the property accessors depend on that.
    for (const QString &name : {QStringLiteral("in"), QStringLiteral("out")}) {
        m_terminals.append(new FakeTerminal(this, name));
        m_values.append(QString());
    }
}

FakeElement::~FakeElement()
{
    qDeleteAll(m_terminals);
    --liveCount;
}

QStringList FakeElement::elementNodeNames() const
{
    QStringList names;
    for (FakeTerminal *t : m_terminals)
        names.append(t->nodeName());
    return names;
}

ICircuitElementNode *FakeElement::elementNode(const QString &name) const
{
    for (FakeTerminal *t : m_terminals) {
        if (t->nodeName() == name)
            return t;
    }
    return nullptr;
}

void FakeElement::setPropertyValue(int index, const QVariant &value)
{
    if (index < 0 || index >= m_values.size())
        return;
    m_values[index] = value;
    // The signal names the terminal at the same index with the value as text, e.g.
    // setPropertyValue(1, "n2") emits (the "out" terminal, "n2"); the terminal's own name is
    // unchanged.
    emit nodeNameChanged(m_terminals.at(index), value.toString());
}

void FakeElement::writeOutputVariablesPart(QTextStream &stream, ICircuitOutputVariable *variable)
{
    // E.g. a variable "v" whose element variable name is "x" writes "v=block_x" with no line end.
    stream << variable->variableName() << "=block_" << variable->elementVariableName();
}

ICircuitElement *FakeFactory::createElement(const QString &typeName)
{
    // E.g. "probe.test" is served, while "resistor" returns null and is not recorded in created.
    if (!typeName.contains(QLatin1String(".test")))
        return nullptr;
    created.append(typeName);
    // Every element points at the factory's one m_desc, so the factory must outlive the elements
    // it made.
    return new FakeElement(&m_desc);
}

bool FakeFactory::destroyElement(ICircuitElement *element)
{
    // The call is counted even when disposes is false and nothing is deleted.
    ++destroyCalls;
    if (!disposes)
        return false;
    // containerObject is the element itself, so this runs ~FakeElement, which frees its terminals
    // and lowers liveCount.
    delete element->containerObject();
    return true;
}
