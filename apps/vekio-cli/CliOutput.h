#pragma once
#include <QString>

#include <cstdio>

// What vekio-cli prints: results on stdout, reasons and the log on stderr, as UTF-8,
// flushed at once so that the two streams keep their order on a terminal.
inline void PrintTo(FILE* stream, const QString& text)
{
    const QByteArray b = text.toUtf8();
    fwrite(b.constData(), 1, size_t(b.size()), stream);
    fflush(stream);
}

inline void PrintLine(FILE* stream, const QString& text)
{
    PrintTo(stream, text + QLatin1Char('\n'));
}

inline void Out(const QString& text)
{
    PrintTo(stdout, text);
}

inline void Err(const QString& text)
{
    PrintTo(stderr, text);
}
