/*
 * Builds the console's text box and a toolbar whose children are placed by hand instead of by a
 * layout. An event filter on the toolbar and its three caption buttons starts the placing again
 * when the toolbar is resized or a button's font changes. The placing first fixes the button
 * widths, then gives the leading spacer the room that is left, and last sets everything side by
 * side.
 */
#include "ui/RawConsole.h"

#include "app/ResourceStrings.h"
#include "ui/ToolbarIcons.h"
#include "util/HexText.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QWidget* Spacer(QWidget* owner, const char* name, int width)
{
    auto* s = new QWidget(owner);
    s->setObjectName(QLatin1String(name));
    s->setFixedWidth(width);
    return s;
}

QPushButton* Button(QWidget* owner, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, owner);
    b->setObjectName(QLatin1String(name));
    // Inside a dialog, Enter must not press one of these buttons by default.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TRawConsole::TRawConsole(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RzPanelSend"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    cxRichEditSend = new QPlainTextEdit(this);
    cxRichEditSend->setObjectName(QStringLiteral("cxRichEditSend"));
    cxRichEditSend->setPlaceholderText(QStringLiteral("01 03 00 00 00 01"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    cxRichEditSend->setFont(mono);
    cxRichEditSend->setMinimumHeight(40);
    column->addWidget(cxRichEditSend, 1);

    // The toolbar places its children itself, left to right, by the resize rule.
    RzToolbar4 = new QFrame(this);
    RzToolbar4->setObjectName(QStringLiteral("RzToolbar4"));
    RzSpacer3 = Spacer(RzToolbar4, "RzSpacer3", 5);
    cxButtonSendHex = Button(RzToolbar4, "cxButtonSendHex", QStringLiteral("发送"));
    RzSpacer4 = Spacer(RzToolbar4, "RzSpacer4", 6);
    cxButtonSendAddCRC = Button(RzToolbar4, "cxButtonSendAddCRC", QStringLiteral("校验并发送"));
    RzSpacer5 = Spacer(RzToolbar4, "RzSpacer5", 6);
    cxButton5 = Button(RzToolbar4, "cxButton5", QStringLiteral("清空"));
    cxButton1 = Button(RzToolbar4, "cxButton1", QString());
    cxButton1->setIcon(ToolbarIcon(TToolbarIcon::Help));
    cxButton1->setToolTip(QStringLiteral("CRC16 / Modbus"));
    cxButton1->setFixedWidth(30);
    // The 2 extra pixels are the gap of one above and one below the children, which
    // RzToolbar4Resize sets at y = 1 with the height less 2.
    RzToolbar4->setFixedHeight(cxButtonSendHex->sizeHint().height() + 2);
    RzToolbar4->setMinimumWidth(0);
    column->addWidget(RzToolbar4);

    RzToolbar4->installEventFilter(this);
    for (QPushButton* b : {cxButtonSendHex, cxButtonSendAddCRC, cxButton5})
        b->installEventFilter(this);
}

QString TRawConsole::HelpText()
{
    return OwnResStr(TOwnRes::resRawConsoleHelp);
}

bool TRawConsole::MyCheck(const QString& str)
{
    return IsHexDigits(str);
}

// For a toolbar of 400, buttons of 180 in total, help of 30 and spacers of 6: 400 - 180 - 30 - 12
// - 25 = 153. At a toolbar width of 200 the sum is -47, so the result is 5 and the row runs on
// past the right edge.
int TRawConsole::Spacer3Width(int toolbarWidth, int buttonsWidth, int helpWidth, int spacerWidth)
{
    const int w = toolbarWidth - buttonsWidth - helpWidth - 2 * spacerWidth - 25;
    return w < 0 ? 5 : w;
}

void TRawConsole::RzToolbar4Resize()
{
    // The three buttons keep widths that fit their captions (English ones are
    // longer than the Chinese), so their widths are summed rather than tripled.
    int buttons = 0;
    for (QPushButton* b : {cxButtonSendHex, cxButtonSendAddCRC, cxButton5}) {
        const int w = qMax(56, b->sizeHint().width());
        b->setFixedWidth(w);
        buttons += w;
    }
    // Needs the button sum from the loop above. The width of RzSpacer4 stands for both small
    // spacers, which are created equally wide.
    RzSpacer3->setFixedWidth(Spacer3Width(RzToolbar4->width(), buttons, cxButton1->width(), RzSpacer4->width()));
    int x = 0;
    const int h = RzToolbar4->height() - 2;
    // The order of this list is the order on screen; x grows by each width, so neighbours touch
    // and only the spacers make gaps.
    for (QWidget* w :
         {RzSpacer3, static_cast<QWidget*>(cxButtonSendHex), RzSpacer4, static_cast<QWidget*>(cxButtonSendAddCRC),
          RzSpacer5, static_cast<QWidget*>(cxButton5), static_cast<QWidget*>(cxButton1)}) {
        w->setGeometry(x, 1, w->width(), h);
        x += w->width();
    }
}

bool TRawConsole::eventFilter(QObject* watched, QEvent* event)
{
    // A font change alters the size hints the button widths come from. Placing the children does
    // not resize the toolbar, so this does not call itself again.
    if ((watched == RzToolbar4 && event->type() == QEvent::Resize) ||
        (watched != RzToolbar4 && event->type() == QEvent::FontChange))
        RzToolbar4Resize();
    // The events are only observed: the base class decides, and they still reach their widgets.
    return QWidget::eventFilter(watched, event);
}
