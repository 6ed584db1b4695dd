#pragma once

#include "subckthost_export.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;
class HostCircuit;
class ICircuitElement;
struct HostAnalysis;
class HostDeckWriterPrivate;

// One result the deck asks ngspice for: an exposed output variable of a
// sub-circuit ("X1.Vout") or an output variable of the circuit, with the
// ngspice expression it stands for and its unit.
struct SUBCKTHOST_EXPORT HostDeckVector
{
    QString name;
    QString unit;
    QString expression;
    // The name a "let" gives it in the deck when it is an expression of
    // vectors; empty when it is one of ngspice's own (a node's voltage, a
    // source's or device's current), read as ngspice names it.
    QString deckName;
    // The names ngspice's raw file may give it, lower case: "v(x1.mid)",
    // "i(@rx1.r1[i])", "i(vamm_r1_p)"; a let's name bare or wrapped as its
    // type has it. The file holds exactly one of them.
    QStringList rawNames;
    // An expression the results work out from the vectors it is made of
    // (HostVectorExpression) rather than a let: no deckName, no rawNames.
    bool worked = false;
};

// One terminal of an element with a solver line, at any depth, and the deck
// node it is on ("0" for ground). element is its path from the circuit down:
// the caption of an element of the circuit, then, inside a placed
// sub-circuit, the caption its entry's file saved ("X1/R1"), never one the
// host drew when it made the element.
struct SUBCKTHOST_EXPORT HostDeckTerminal
{
    QString element;
    QString terminal;
    QString node;
    QString net; // the circuit's name of the node; empty when the terminal is open
    bool reference = false; // a ground element's own: on node 0 whatever it is wired to
};

// Writes the solver's input, an ngspice deck: one line per element from its
// type's line template ("LineTemplate" of the type's elementInfo), elements
// that are circuits themselves (sub-circuits, nested too) flattened through
// their internal elements, nodes joined to a ground terminal as node 0, names
// made unique and safe for ngspice, numbers rewritten with SPICE suffixes.
// Inside a placed sub-circuit elements and nets are named by the path of
// holders and what the entry's file calls them, as ngspice names an
// expanded hierarchy ("RX1.R1", node "X1.X2.mid"): never after names the
// host drew when it made the elements, so the same circuit gives the same
// deck byte for byte (after undo and redo, a reopening, a project set aside
// and brought back).
// With an analysis it adds the control block that runs it and writes the
// whole plot into an ASCII raw file: ngspice's own vectors under its own
// names, and a "let" for each exposed output variable of each sub-circuit
// ("X1.Vout") and each output variable of the circuit that is an expression
// of them. vectors() says which vector of the file each one is.
//
// The hierarchical form writes the same circuit the way other circuit GUIs
// do: one .subckt definition per library entry (its exposed parameters as
// "params:", nested entries as definitions inside it, each placed by an X
// line), read from the entry's own file rather than from the flattened
// names. ngspice expands it itself, so the two forms check each other.
class SUBCKTHOST_EXPORT HostDeckWriter final
{
public:
    enum class Form { Flat, Hierarchical };

    explicit HostDeckWriter(HostCircuit *circuit);
    ~HostDeckWriter();
    HostDeckWriter(const HostDeckWriter &) = delete;
    HostDeckWriter &operator=(const HostDeckWriter &) = delete;

    void setForm(Form form);
    Form form() const;
    // "flat", "hierarchical".
    static QString formName(Form form);
    static bool formFromName(const QString &name, Form *form);
    // Also a vector per terminal of every element with a solver line that is
    // not on ground, named "PATH:TERMINAL" (see HostDeckTerminal): every
    // node voltage of the circuit, for comparing two decks of it.
    void setTerminalVoltages(bool on);
    // Also a vector per net of the circuit with a node in the deck, named
    // as the canvas names the net ("V(out)", "V(N$3)"); ground is left out.
    // Inside placed sub-circuits, at any depth, a vector per net not listed
    // yet, named from the top as the entry's file names it ("V(X1.X2.mid)"),
    // and, but for an AC run, the current into the first terminal of each
    // element ("I(X1.X2.R1)").
    void setNetVoltages(bool on);

    // The circuit alone, for people to read: the vectors as comments.
    bool write(QTextStream &stream);
    // A batch deck that runs the analysis and writes rawFile (a file name
    // relative to where ngspice runs).
    bool write(QTextStream &stream, const HostAnalysis &analysis, const QString &rawFile);

    // After write: the vectors in the order the raw file holds them.
    QList<HostDeckVector> vectors() const;
    // After write: what keeps the deck from describing the circuit (an
    // element without a solver line, a value that would break the deck).
    // The deck is not fit to run while this is not empty.
    QStringList problems() const;
    // After write: the problems of the circuit alone, those write(stream)
    // reports; problems() adds the analysis's own (a source not there to
    // sweep, numbers it refuses) after these.
    QStringList circuitProblems() const;
    // Whether write has run, and so the answers above are the circuit's.
    bool isWritten() const;
    // After write: every terminal of every element with a solver line.
    QList<HostDeckTerminal> terminals() const;
    // After write: output variables left out, and why.
    QStringList notes() const;
    // After write: the deck node of the net the host calls hostNodeName:
    // a node of the circuit, or of the inner circuit of a placed sub-circuit
    // at any depth (ICircuitNode::nodeName() there). A net of an entry's own
    // is named by its holders and its local name, "X1.X2.mid" in the flat
    // form, "x1.x2.mid" as ngspice expands the hierarchical one. Its voltage
    // is the ngspice vector "v(NODE)"; "0" for ground; empty when no element
    // line of the deck is on the net.
    QString netNode(const QString &hostNodeName) const;
    // The name the deck's paths give element, one of the elements inside the
    // placed sub-circuit holder: the caption the entry's file saved for it,
    // made unique among them (HostDeckTerminal::element is a path of these).
    static QString savedLabel(ICircuitElement *holder, ICircuitElement *element);
    // After write with an analysis: the unit of the sweep ("s", "Hz", "V").
    QString scaleUnit() const;

private:
    HostDeckWriterPrivate *const d;
};
