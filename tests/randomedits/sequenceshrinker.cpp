/*
 * Shrinks a failing sequence greedily: with chunk lengths halving from half the sequence down to
 * one, it removes each run in turn and keeps any removal that still fails.
 */
#include "sequenceshrinker.h"

QList<EditStep> SequenceShrinker::shrink(QList<EditStep> steps, const Fails &fails, int *runs)
{
    int tried = 0;
    for (qsizetype chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
        bool cut = true;
        // At one length, again while cuts are still found.
        while (cut) {
            cut = false;
            for (qsizetype start = 0; start + chunk <= steps.size();) {
                QList<EditStep> candidate = steps;
                candidate.remove(start, chunk);
                ++tried;
                // An empty candidate is never tried; after a kept cut, start stays put because
                // later steps have moved into that position.
                if (!candidate.isEmpty() && fails(candidate)) {
                    steps = candidate;
                    cut = true;
                } else {
                    start += chunk;
                }
            }
        }
    }
    if (runs)
        *runs = tried;
    return steps;
}
