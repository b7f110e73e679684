#include "console.h"

#include <cstdio>
#include <unistd.h>

namespace {

QTextStream *openStream(FILE *file)
{
    auto *stream = new QTextStream(file);
    stream->setCodec("UTF-8");
    return stream;
}

} // namespace

// Never deleted: written to until the process ends.
QTextStream &Console::out()
{
    static QTextStream *stream = openStream(stdout);
    return *stream;
}

QTextStream &Console::err()
{
    static QTextStream *stream = openStream(stderr);
    return *stream;
}

bool Console::errorIsTerminal()
{
    return isatty(fileno(stderr)) == 1;
}
