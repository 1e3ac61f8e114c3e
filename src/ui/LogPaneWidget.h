#pragma once
#include "log/LogPane.h"

#include <QList>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

// The log pane of the windows: a read-only plain-text view that appends coloured
// lines. Text is inserted as plain text, so a device name such as "<b>x</b>" shows
// literally.
//
// Speed: appended lines are gathered and inserted into the document together at most
// FlushIntervalMs later (at once when many are waiting), so a flood of entries costs
// a few document changes and repaints per second, and only the lines that are on
// screen at a flush are ever laid out.
// Memory: when MaxLines would be exceeded, the oldest lines are removed in one block
// (never line by line) so that nine tenths of MaxLines remain.
class TLogPaneWidget : public QPlainTextEdit, public ILogPane {
    Q_OBJECT
public:
    // About 256 MiB at the worst footprint per line the log benchmark measures
    // (every line laid out once, as in a slow live session: ~750 bytes).
    static constexpr qint64 DefaultMaxLines = 350'000;
    static constexpr int FlushIntervalMs = 25;

    explicit TLogPaneWidget(QWidget* parent = nullptr);

    void BeginUpdate() override;
    void EndUpdate() override;
    void AppendLine(const QString& text, TLogColour colour, int pointSize, bool bold) override;
    qint64 LineCount() const override { return FLineCount; }
    void Clear() override;
    bool SaveToFile(const QString& fileName) const override;
    void ScrollToEndQueued() override;

    // 0 means no bound of its own (the controller's wholesale clear still applies).
    void SetMaxLines(qint64 maxLines);
    qint64 MaxLines() const { return FMaxLines; }

    // Inserts the lines still waiting for the next event-loop turn.
    void FlushPending();

private:
    struct TPendingLine {
        QString text;
        QColor colour;
        int pointSize;
        bool bold;
    };

    void ScrollToEnd();
    // Removes the oldest `drop` lines of the document in one edit.
    void TrimOldest(qint64 drop);
    QColor ColourOf(TLogColour colour) const;

    QTextCursor FCursor;
    QList<TPendingLine> FPending;
    qint64 FLineCount = 0; // document lines plus pending ones
    qint64 FDocLines = 0;
    qint64 FMaxLines = DefaultMaxLines;
    int FUpdateDepth = 0;
    QTimer FFlushTimer;
    bool FScrollQueued = false;
    bool FScrollAfterFlush = false;
};
