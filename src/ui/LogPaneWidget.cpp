/*
 * Collects log lines in FPending and inserts them into the document in batches. AppendLine queues
 * a line and starts the timer; FlushPending, run by the timer, by a large backlog or by a caller
 * needing a current document, trims old lines and then inserts the queue. Each entry is one text
 * block, so FDocLines doubles as the block count once the document holds a line, and trimming
 * relies on that.
 */
#include "LogPaneWidget.h"

#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace {
// Lines gathered before they are inserted even without an event-loop turn.
constexpr qsizetype kMaxPendingLines = 4096;
} // namespace

TLogPaneWidget::TLogPaneWidget(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false); // an undo history of the log would double its memory
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A cursor of the pane's own keeps appending apart from the user's selection. It stays behind
    // the last inserted text and must be recreated whenever the document is cleared.
    FCursor = QTextCursor(document());
    FFlushTimer.setSingleShot(true);
    FFlushTimer.setInterval(FlushIntervalMs);
    connect(&FFlushTimer, &QTimer::timeout, this, &TLogPaneWidget::FlushPending);
}

void TLogPaneWidget::BeginUpdate()
{
    // An open update holds back only the flush triggered by a large backlog; the timer keeps
    // running.
    ++FUpdateDepth;
}

void TLogPaneWidget::EndUpdate()
{
    // Only the outermost EndUpdate flushes, and only a large backlog; fewer lines wait for the
    // timer. A surplus call is ignored, so the depth never goes negative.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0 && FPending.size() >= kMaxPendingLines)
        FlushPending();
}

QColor TLogPaneWidget::ColourOf(TLogColour colour) const
{
    switch (colour) {
    case TLogColour::Blue: return QColor(0, 0, 255);
    case TLogColour::Green: return QColor(0, 128, 0);
    case TLogColour::Red: return QColor(255, 0, 0);
    default: return palette().color(QPalette::Text);
    }
}

void TLogPaneWidget::AppendLine(const QString& text, TLogColour colour, int pointSize, bool bold)
{
    // Line breaks inside an entry (a boot-menu text, a help text) stay inside its
    // line, so one entry line remains one block of the document.
    QString line = text;
    // Done before the loop, so that a CR LF pair becomes one separator instead of two.
    line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : line)
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
    // The colour is resolved now, so a palette change does not affect lines already queued.
    FPending.append({std::move(line), ColourOf(colour), pointSize, bold});
    ++FLineCount;
    // A running timer is not restarted. Otherwise a steady stream of lines would keep postponing
    // the flush.
    if (FPending.size() >= kMaxPendingLines && FUpdateDepth == 0)
        FlushPending();
    else if (!FFlushTimer.isActive())
        FFlushTimer.start();
}

void TLogPaneWidget::FlushPending()
{
    FFlushTimer.stop();
    if (FPending.isEmpty())
        return;
    // Lines beyond the bound that would be trimmed at once are never inserted.
    if (FMaxLines > 0 && FPending.size() > FMaxLines) {
        // With a bound of 1000 and 1500 waiting lines, the first 500 are dropped and the whole
        // document is emptied for the other 1000.
        const qsizetype skip = FPending.size() - FMaxLines;
        FPending.remove(0, skip);
        TrimOldest(FDocLines);
    } else if (FMaxLines > 0 && FDocLines + FPending.size() > FMaxLines) {
        // Removes the excess plus a tenth of the bound, so the next flushes need no trim: bound
        // 1000, 980 lines and 50 waiting remove 30 + 100, leaving 850 + 50 = 900.
        TrimOldest(FDocLines + FPending.size() - FMaxLines + qMax<qint64>(1, FMaxLines / 10));
    }

    QTextCharFormat format;
    // One edit block makes the whole batch a single document change.
    FCursor.beginEditBlock();
    for (const TPendingLine& p : FPending) {
        format.setForeground(p.colour);
        format.setFontPointSize(p.pointSize > 0 ? p.pointSize : font().pointSizeF());
        format.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
        // An empty document already has one block, which takes the first line; a new block there
        // would leave a blank line on top.
        if (FDocLines > 0)
            FCursor.insertBlock();
        FCursor.insertText(p.text, format);
        ++FDocLines;
    }
    FCursor.endEditBlock();
    FPending.clear();
    // Skipped lines were still counted as pending, so the total is set afresh from the document.
    FLineCount = FDocLines;
    if (FScrollAfterFlush) {
        FScrollAfterFlush = false;
        ScrollToEnd();
    }
}

void TLogPaneWidget::TrimOldest(qint64 drop)
{
    if (drop <= 0 || FDocLines == 0)
        return;
    QTextDocument* doc = document();
    if (drop >= FDocLines) {
        doc->clear();
        FCursor = QTextCursor(doc);
        FLineCount -= FDocLines;
        FDocLines = 0;
        return;
    }
    // Block numbers start at 0, so block `drop` is the first line to keep. Selecting from the
    // start up to it also removes the line ends: dropping 2 of 5 leaves the third line at position
    // 0.
    const QTextBlock first = doc->findBlockByNumber(int(drop));
    QTextCursor c(doc);
    c.setPosition(first.position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    FDocLines -= drop;
    FLineCount -= drop;
}

void TLogPaneWidget::Clear()
{
    // Queued lines go too, or the next flush would bring them back after the clear.
    FPending.clear();
    FFlushTimer.stop();
    clear();
    FCursor = QTextCursor(document());
    FLineCount = 0;
    FDocLines = 0;
}

void TLogPaneWidget::SetMaxLines(qint64 maxLines)
{
    FMaxLines = qMax<qint64>(0, maxLines);
    FlushPending();
    // FlushPending returns early when nothing waits, so a lowered bound has to be applied here.
    // This trims to exactly the bound.
    if (FMaxLines > 0 && FDocLines > FMaxLines)
        TrimOldest(FDocLines - FMaxLines);
}

bool TLogPaneWidget::SaveToFile(const QString& fileName) const
{
    // Waiting lines would be missing from the file. The cast is needed because flushing changes
    // the pane, though not its logical content.
    const_cast<TLogPaneWidget*>(this)->FlushPending();
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk;
    // The FDocLines test keeps the single block of an empty document from being written as a blank
    // line.
    for (QTextBlock b = document()->begin(); FDocLines > 0 && b.isValid(); b = b.next()) {
        QString text = b.text();
        // Restores the breaks AppendLine replaced, so a multi-line entry takes several lines in
        // the file.
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        chunk += text.toUtf8();
        chunk += '\n';
        // Writing in pieces of about 1 MiB avoids holding the whole log in memory a second time.
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return f.error() == QFileDevice::NoError;
}

void TLogPaneWidget::ScrollToEndQueued()
{
    // Requests made before the queued call runs collapse into one scroll.
    if (FScrollQueued)
        return;
    FScrollQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FScrollQueued = false;
            // Lines still waiting are shown by the next flush, which scrolls then.
            if (FPending.isEmpty())
                ScrollToEnd();
            else
                FScrollAfterFlush = true;
        },
        Qt::QueuedConnection);
}

void TLogPaneWidget::ScrollToEnd()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}
