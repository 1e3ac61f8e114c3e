/*
 * Passes each appended line to an optional sink and then, if keeping is on, stores it for Texts
 * and SaveToFile.
 */
#include "MemoryLogPane.h"

#include <QFile>
#include <QStringList>

void TMemoryLogPane::AppendLine(const QString& text, TLogColour colour, int pointSize, bool bold)
{
    Line line{text, colour, pointSize, bold};
    // The sink runs before the move below empties the line, and also when nothing is kept.
    if (FSink)
        FSink(line);
    if (FKeepLines)
        FLines.append(std::move(line));
}

QStringList TMemoryLogPane::Texts() const
{
    QStringList out;
    out.reserve(FLines.size());
    for (const Line& l : FLines)
        out.append(l.text);
    return out;
}

bool TMemoryLogPane::SaveToFile(const QString& fileName) const
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    for (const Line& l : FLines) {
        f.write(l.text.toUtf8());
        f.write("\n");
    }
    return f.error() == QFileDevice::NoError;
}
