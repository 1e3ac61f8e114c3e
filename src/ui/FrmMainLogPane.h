#pragma once
#include <QGroupBox>

class QProgressBar;
class QSplitter;
class TLogPaneWidget;
class TRawConsole;

// The log pane "LOG" on the right of the main window: the log view, a splitter,
// the raw frame console, and the progress bar of a full read at its foot.
class TFrmMainLogPane : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 371;

    explicit TFrmMainLogPane(QWidget* parent = nullptr);

    TLogPaneWidget* cxRichEditLog;
    QSplitter* cxSplitter1;
    TRawConsole* RawConsole;
    QProgressBar* cxProgressBar1;
};
