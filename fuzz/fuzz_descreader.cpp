// The library file reader's quick way (pugixml alone, on files of the plain
// form) against the DOM, on any bytes: whatever pugixml reads alone the DOM
// reads with the same elements, attributes and text, and a description read
// either way answers the same. A difference aborts.
#include "fuzzhost.h"

#include "descanswers.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzHost::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzHost::scratchDirectory() + QStringLiteral("/input.subckt");
    FuzzHost::writeInput(path, data, size);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString difference = TreeLines::difference(bytes);
    if (difference.isEmpty())
        difference = DescAnswers::answerDifference(path, false);
    if (!difference.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(difference));
        std::abort();
    }
    return 0;
}
