/*
 * Draws a tool button with its icon above a caption of one or two lines. WrapCaption chooses the
 * line break, and both sizeHint and paintEvent get their lines through CaptionLines, so the
 * measured width matches the drawn text. The vertical offsets 6, IconSize and 4 appear in both
 * methods and have to change together, as does the arrow strip from ArrowWidth.
 */
#include "ui/LargeButton.h"

#include <QActionEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {
// Splits a caption at the blank nearest its middle when it is wider than `maxWidth`;
// texts without blanks (Chinese) are split between two characters.
QStringList WrapCaption(const QString& text, const QFontMetrics& fm, int maxWidth)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || fm.horizontalAdvance(t) <= maxWidth)
        return {t};
    // Tries every allowed break and keeps the one whose wider half is narrowest. "Save all
    // settings" thus becomes "Save all" and "settings" rather than "Save" and "all settings". A
    // half may still exceed maxWidth, since there is never a third line.
    int best = -1;
    int bestWidth = INT_MAX;
    for (int i = 1; i < t.size(); ++i) {
        const bool blank = t[i] == u' ';
        // Both neighbours must be at or above U+2E80, so a Latin word or number inside a Chinese
        // caption is not cut.
        const bool cjk = t[i].unicode() >= 0x2E80 && t[i - 1].unicode() >= 0x2E80;
        if (!blank && !cjk)
            continue;
        const int w = qMax(fm.horizontalAdvance(t.left(i).trimmed()), fm.horizontalAdvance(t.mid(i).trimmed()));
        if (w < bestWidth) {
            bestWidth = w;
            best = i;
        }
    }
    // A single long word has no break and stays whole; sizeHint then widens the button.
    if (best < 0)
        return {t};
    return {t.left(best).trimmed(), t.mid(best).trimmed()};
}
} // namespace

TLargeButton::TLargeButton(QWidget* parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(IconSize, IconSize));
    setAutoRaise(true);
    // A mouse click leaves the keyboard focus where it was, while Tab still reaches the button.
    setFocusPolicy(Qt::TabFocus);
}

int TLargeButton::ArrowWidth() const
{
    return menu() ? 12 : 0;
}

QStringList TLargeButton::CaptionLines() const
{
    return WrapCaption(text(), fontMetrics(), MaxTextWidth);
}

QSize TLargeButton::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    int textWidth = 0;
    for (const QString& line : CaptionLines())
        textWidth = qMax(textWidth, fm.horizontalAdvance(line));
    // A 70 px caption line gives max(44, 84) = 84, or 96 with a menu.
    const int w = qMax(IconSize + 16, textWidth + 14) + ArrowWidth();
    // Room for two lines is reserved even for a short caption, so buttons with the same font are
    // equally high.
    const int h = 6 + IconSize + 4 + 2 * fm.height() + 4;
    return {qMax(w, 56), h};
}

void TLargeButton::actionEvent(QActionEvent* event)
{
    // The base class goes first, because it takes over the changed text of the default action that
    // is measured afterwards.
    QToolButton::actionEvent(event);
    // A new caption may need another line break or width.
    updateGeometry();
    update();
}

bool TLargeButton::event(QEvent* event)
{
    // Line breaks, width and height all derive from the font metrics.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    return QToolButton::event(event);
}

void TLargeButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);

    // The panel (hover, pressed, checked) the style draws for tool buttons.
    const bool down = opt.state & QStyle::State_Sunken;
    const bool checked = opt.state & QStyle::State_On;
    const bool hover = (opt.state & QStyle::State_MouseOver) && isEnabled();
    if (down || checked || hover) {
        p.setRenderHint(QPainter::Antialiasing);
        // With a 1.5 px inset the 1 px outline falls on whole pixels and is not clipped at the
        // widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor fill = palette().color(QPalette::Highlight);
        // Highlight strength rises from hover (28) through checked (60) and pressed (70) to
        // checked and pressed (90).
        fill.setAlpha(checked ? (down ? 90 : 60) : (down ? 70 : 28));
        p.setBrush(fill);
        QColor edge = palette().color(QPalette::Highlight);
        edge.setAlpha(checked ? 170 : 110);
        p.setPen(QPen(edge, 1));
        p.drawRoundedRect(r, 4, 4);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    const int arrow = ArrowWidth();
    const QRect content = rect().adjusted(0, 0, -arrow, 0);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pm = icon().pixmap(iconSize(), devicePixelRatio(), mode);
    // An icon may deliver a smaller pixmap than requested, so centring uses its real size in
    // logical pixels.
    const QSize pmSize = pm.deviceIndependentSize().toSize();
    // QRect::center() rounds down for even widths, which the + 1 makes up for: a 28 px icon in 56
    // px starts at 27 - 14 + 1 = 14, leaving 14 on both sides.
    p.drawPixmap(content.center().x() - pmSize.width() / 2 + 1, 6, pm);

    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QFontMetrics fm = fontMetrics();
    int y = 6 + IconSize + 4;
    for (const QString& line : CaptionLines()) {
        p.drawText(QRect(content.left(), y, content.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, line);
        y += fm.height();
    }

    if (arrow) {
        // A small down arrow centred on the right edge, level with the icon.
        const QRect a(rect().right() - arrow, 6, arrow - 2, IconSize);
        QStyleOption ao;
        ao.initFrom(this);
        ao.rect = QRect(a.center().x() - 4, a.center().y() - 3, 9, 7);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &ao, &p, this);
        // Only in this mode do the button and its arrow act separately, so only here does a line
        // divide them.
        if (popupMode() == QToolButton::MenuButtonPopup) {
            QColor sep = palette().color(QPalette::Mid);
            sep.setAlpha(hover ? 200 : 90);
            p.setPen(sep);
            p.drawLine(a.left(), 8, a.left(), height() - 8);
        }
    }
}
