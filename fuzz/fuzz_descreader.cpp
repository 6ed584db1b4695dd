// The library file reader's quick pass against Qt's reader, on any bytes:
// whatever the quick pass accepts, Qt's reader accepts with the same tokens,
// the pass answers alike whatever chunks the bytes come in, and a
// description read either way answers the same. A difference aborts.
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
    QString difference = DescAnswers::tokenDifference(bytes);
    if (difference.isEmpty())
        difference = DescAnswers::chunkDifference(bytes);
    if (difference.isEmpty())
        difference = DescAnswers::answerDifference(path, false);
    if (!difference.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(difference));
        std::abort();
    }
    return 0;
}
