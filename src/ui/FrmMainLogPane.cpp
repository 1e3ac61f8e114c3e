#include "ui/FrmMainLogPane.h"

#include "ui/LogPaneWidget.h"
#include "ui/RawConsole.h"

#include <QProgressBar>
#include <QSplitter>
#include <QVBoxLayout>

TFrmMainLogPane::TFrmMainLogPane(QWidget* parent) : QGroupBox(QStringLiteral("LOG"), parent)
{
    setObjectName(QStringLiteral("cxGroupBoxLog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    cxSplitter1 = new QSplitter(Qt::Vertical, this);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->setChildrenCollapsible(false);
    cxSplitter1->setHandleWidth(5);
    cxRichEditLog = new TLogPaneWidget(cxSplitter1);
    cxRichEditLog->setObjectName(QStringLiteral("cxRichEditLog"));
    // A frame of 30 bytes is longer than the pane is wide: lines wrap rather than
    // hide their end behind a horizontal scroll bar.
    cxRichEditLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RawConsole = new TRawConsole(cxSplitter1);
    cxSplitter1->addWidget(cxRichEditLog);
    cxSplitter1->addWidget(RawConsole);
    cxSplitter1->setStretchFactor(0, 1);
    cxSplitter1->setStretchFactor(1, 0);
    cxSplitter1->setSizes({500, 110});
    column->addWidget(cxSplitter1, 1);
    cxProgressBar1 = new QProgressBar(this);
    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    cxProgressBar1->setRange(0, 100);
    cxProgressBar1->setValue(0);
    cxProgressBar1->setFixedHeight(18);
    cxProgressBar1->setTextVisible(true);
    // It keeps its room when hidden, so the views above do not jump during a read.
    QSizePolicy keep = cxProgressBar1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    cxProgressBar1->setSizePolicy(keep);
    cxProgressBar1->hide();
    column->addWidget(cxProgressBar1);
}
