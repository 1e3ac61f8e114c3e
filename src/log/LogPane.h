#pragma once
#include <QString>
#include <QtGlobal>

// Colours of log lines. WindowText is the system's current colour for window text;
// the others are fixed: blue (0,0,255), green (0,128,0), red (255,0,0).
enum class TLogColour { WindowText, Blue, Green, Red };

// What a log controller needs of the pane it writes into. Two implementations:
// the Qt widget pane (ui/) and TMemoryLogPane (headless use: tests, the CLI).
class ILogPane {
public:
    virtual ~ILogPane() = default;

    // Brackets one entry (header and message): the pane repaints once per entry.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    // Appends one line, inserted as plain text (never interpreted as markup).
    virtual void AppendLine(const QString& text, TLogColour colour, int pointSize, bool bold) = 0;
    virtual qint64 LineCount() const = 0;
    virtual void Clear() = 0;
    // Saves every line as text; false when the file cannot be written.
    virtual bool SaveToFile(const QString& fileName) const = 0;
    // Asks for the newest line to become visible once the event loop gets to it;
    // never waits for a repaint.
    virtual void ScrollToEndQueued() {}
};
