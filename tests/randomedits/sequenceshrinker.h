#pragma once

#include "editstep.h"

#include <QList>

#include <functional>

// Shrinks a failing sequence: leaves out runs of steps, long runs first,
// then single steps, keeping each cut after which it still fails the same
// way, until no single step can go.
class SequenceShrinker final
{
public:
    using Fails = std::function<bool(const QList<EditStep> &)>;

    static QList<EditStep> shrink(QList<EditStep> steps, const Fails &fails, int *runs = nullptr);
};
