#pragma once
#include "LogPane.h"

#include <QList>
#include <functional>

// A log pane that keeps its lines in memory, for headless use. An optional sink
// sees every line as it is appended (the CLI prints the log on stderr with it).
class TMemoryLogPane : public ILogPane {
public:
    struct Line {
        QString text;
        TLogColour colour;
        int pointSize;
        bool bold;
    };
    using Sink = std::function<void(const Line&)>;

    void AppendLine(const QString& text, TLogColour colour, int pointSize, bool bold) override;
    qint64 LineCount() const override { return FLines.size(); }
    void Clear() override { FLines.clear(); }
    bool SaveToFile(const QString& fileName) const override;

    const QList<Line>& Lines() const { return FLines; }
    // Texts of all lines, for quick assertions.
    QStringList Texts() const;
    void SetSink(Sink sink) { FSink = std::move(sink); }
    // When false the pane only forwards to the sink and keeps nothing (a CLI that
    // runs for hours must not grow).
    void SetKeepLines(bool keep) { FKeepLines = keep; }

private:
    QList<Line> FLines;
    Sink FSink;
    bool FKeepLines = true;
};
