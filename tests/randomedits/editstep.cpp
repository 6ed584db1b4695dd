/*
 * Maps each step kind to a fixed word, prints a step as that word and three numbers, and parses it
 * back from at most four words. It also joins step lists with semicolons and draws reproducible
 * sequences from a seeded xorshift generator, picking kinds by weight and numbers below 1000.
 */
#include "editstep.h"

#include <QStringList>

namespace {

// Indexed by EditStep::Kind, so this order must follow the enum; the assert below checks only the
// count, not the order.
const char *const kindNames[] = {"place",  "place-entry", "wire",   "wire-name", "disconnect",
                                 "delete", "delete-node", "rename", "set",       "make-entry",
                                 "update-entry", "undo",  "redo",   "save-reopen", "clear"};
static_assert(sizeof(kindNames) / sizeof(kindNames[0]) == EditStep::KindCount, "a name per kind");

// How often each kind is drawn, in the order of EditStep::Kind: mostly
// building and wiring, so that entries and updates meet circuits worth
// checking.
const int weights[] = {16, 9, 16, 7, 5, 5, 3, 4, 8, 4, 7, 6, 4, 3, 1};
static_assert(sizeof(weights) / sizeof(weights[0]) == EditStep::KindCount, "a weight per kind");

// xorshift32: small, and the same everywhere.
quint32 next(quint32 &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

QString EditStep::kindName(Kind kind)
{
    return kind >= 0 && kind < KindCount ? QString::fromLatin1(kindNames[kind]) : QString();
}

QString EditStep::toString() const
{
    return QStringLiteral("%1 %2 %3 %4").arg(kindName(kind)).arg(a).arg(b).arg(c);
}

bool EditStep::fromString(const QString &text, EditStep *step)
{
    // simplified() collapses runs of whitespace, so "wire  3\t17" gives three words; a kind word
    // alone leaves all three numbers at zero.
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 4)
        return false;
    int kind = -1;
    for (int k = 0; k < KindCount; ++k) {
        if (words.first() == QLatin1String(kindNames[k]))
            kind = k;
    }
    if (kind < 0)
        return false;
    quint32 numbers[3] = {0, 0, 0};
    for (int i = 1; i < words.size(); ++i) {
        bool ok = false;
        numbers[i - 1] = words.at(i).toUInt(&ok);
        if (!ok)
            return false;
    }
    step->kind = Kind(kind);
    step->a = numbers[0];
    step->b = numbers[1];
    step->c = numbers[2];
    return true;
}

QString EditStep::toText(const QList<EditStep> &steps)
{
    QStringList parts;
    for (const EditStep &step : steps)
        parts << step.toString();
    return parts.join(QStringLiteral("; "));
}

bool EditStep::fromText(const QString &text, QList<EditStep> *steps)
{
    steps->clear();
    // Empty or blank pieces are skipped, so a trailing "; " or "a;;b" still parses; one bad piece
    // rejects the whole text, leaving steps holding only those read before it.
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty())
            continue;
        EditStep step;
        if (!fromString(part, &step))
            return false;
        steps->append(step);
    }
    return true;
}

QList<EditStep> EditStep::random(quint32 seed, int length)
{
    // Zero is xorshift's fixed point; mixing spreads neighbouring seeds.
    quint32 state = (seed + 1) * 2654435761u;
    if (state == 0)
        state = 1;
    for (int i = 0; i < 4; ++i)
        next(state);
    int total = 0;
    for (int w : weights)
        total += w;
    QList<EditStep> steps;
    steps.reserve(length);
    for (int i = 0; i < length; ++i) {
        // The draw walks the cumulative weights: the total is 98, and pick 20 passes place (16),
        // leaving 4, which is below place-entry's 9, so kind 1 is chosen; the loop always stops
        // because the weights sum to more than any pick.
        int pick = int(next(state) % quint32(total));
        int kind = 0;
        while (pick >= weights[kind])
            pick -= weights[kind++];
        EditStep step;
        step.kind = Kind(kind);
        // Each step takes four draws in the same order (kind, a, b, c), so a shorter sequence from
        // a seed is a prefix of a longer one from the same seed.
        step.a = next(state) % 1000;
        step.b = next(state) % 1000;
        step.c = next(state) % 1000;
        steps.append(step);
    }
    return steps;
}
