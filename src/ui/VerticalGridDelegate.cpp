/*
 * Draws and measures tree view cells in three looks: a gradient bar for category rows, split
 * caption cells in column 0, and a plain background in the other columns. The look is chosen from
 * the rlIsCategory role in both paint and sizeHint, and sizeHint divides column 0 among the
 * captions much as PaintCaptions does, so the two sides must change together. The view supplies
 * what the model index cannot: whether a category is expanded and how wide column 0 is.
 */
#include "ui/VerticalGridDelegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QTreeView>

namespace {
const QColor kGridLine(0xDF, 0xE3, 0xE8);
const QColor kCaptionDivider(0xCF, 0xD5, 0xDD);
const QColor kCaptionBg(0xF4, 0xF6, 0xF9);
const QColor kCaptionBgAlt(0xEC, 0xF0, 0xF5);
const QColor kValueBg(0xFF, 0xFF, 0xFF);
const QColor kValueBgAlt(0xF8, 0xFA, 0xFC);
const QColor kCategoryTop(0xE6, 0xEC, 0xF4);
const QColor kCategoryBottom(0xDA, 0xE2, 0xEE);
const QColor kCategoryLine(0xC3, 0xCD, 0xDB);
const QColor kText(0x1F, 0x29, 0x33);
const QColor kCategoryText(0x1B, 0x36, 0x5D);
constexpr int kPadX = 6;
constexpr int kPadY = 5;
// Limits only the row height that sizeHint asks for; PaintCaptions still passes the whole caption
// to drawText.
constexpr int kMaxCaptionLines = 3;
} // namespace

TVerticalGridDelegate::TVerticalGridDelegate(QTreeView* view) : QStyledItemDelegate(view), FView(view) {}

void TVerticalGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row's kind is stored in column 0 only, so cells in other columns look it up through
    // their sibling.
    const QModelIndex first = index.siblingAtColumn(0);
    if (first.data(rlIsCategory).toBool()) {
        if (index.column() == 0)
            PaintCategory(p, option, first);
        return;
    }
    p->save();
    const bool alternate = option.features & QStyleOptionViewItem::Alternate;
    if (index.column() == 0) {
        PaintCaptions(p, option, index);
    } else {
        p->fillRect(option.rect, alternate ? kValueBgAlt : kValueBg);
    }
    // Drawn after the background, which would otherwise cover it. The pen is set again because
    // PaintCaptions leaves its own behind.
    p->setPen(kGridLine);
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->restore();
}

void TVerticalGridDelegate::PaintCategory(QPainter* p, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    QLinearGradient bg(r.topLeft(), r.bottomLeft());
    bg.setColorAt(0, kCategoryTop);
    bg.setColorAt(1, kCategoryBottom);
    p->fillRect(r, bg);
    p->setPen(kCategoryLine);
    p->drawLine(r.bottomLeft(), r.bottomRight());

    // Chevron: down when expanded, right when collapsed.
    const bool expanded = FView->isExpanded(index);
    // Half the chevron's width, growing with the font: a height of 20 gives 5.6, while 14 would
    // give 3.92 and is raised to 4.
    const qreal s = qMax(4.0, option.fontMetrics.height() * 0.28);
    const QPointF c(r.left() + kPadX + s + 2, r.center().y() + 0.5);
    QPainterPath chevron;
    if (expanded) {
        chevron.moveTo(c + QPointF(-s, -s * 0.5));
        chevron.lineTo(c + QPointF(0, s * 0.5));
        chevron.lineTo(c + QPointF(s, -s * 0.5));
    } else {
        chevron.moveTo(c + QPointF(-s * 0.5, -s));
        chevron.lineTo(c + QPointF(s * 0.5, 0));
        chevron.lineTo(c + QPointF(-s * 0.5, s));
    }
    p->setPen(QPen(kCategoryText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A brush would fill the open path as if its ends were joined, turning the chevron into a
    // triangle.
    p->setBrush(Qt::NoBrush);
    p->drawPath(chevron);

    QFont f = option.font;
    f.setBold(true);
    p->setFont(f);
    p->setPen(kCategoryText);
    // The chevron's right tip is at kPadX + 2 * s + 2, so the text starts about 8 pixels after it.
    const QRect textRect = r.adjusted(int(kPadX + 2 * s + 10), 0, -kPadX, 0);
    // Measured with the bold font that is drawn; option.fontMetrics describes the regular one and
    // would misjudge the width.
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width()));
    p->restore();
}

void TVerticalGridDelegate::PaintCaptions(QPainter* p, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const bool alternate = option.features & QStyleOptionViewItem::Alternate;
    const QRect r = option.rect;
    p->fillRect(r, alternate ? kCaptionBgAlt : kCaptionBg);
    const QStringList captions = index.data(rlCaptions).toStringList();
    const int n = qMax(1, int(captions.size()));
    p->setFont(option.font);
    for (int i = 0; i < captions.size(); ++i) {
        // Multiplying before dividing makes neighbours share an edge and leaves no gap at the end:
        // width 100 with 3 captions gives edges at 0, 33, 66 and 100.
        const int x0 = r.left() + r.width() * i / n;
        const int x1 = r.left() + r.width() * (i + 1) / n;
        const QRect cell(x0, r.top(), x1 - x0, r.height());
        if (i > 0) {
            p->setPen(kGridLine);
            p->drawLine(cell.topLeft(), cell.bottomLeft());
        }
        p->setPen(kText);
        p->drawText(cell.adjusted(kPadX, kPadY - 2, -kPadX, -(kPadY - 2)),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, captions[i].trimmed());
    }
    p->setPen(kCaptionDivider);
    p->drawLine(r.topRight(), r.bottomRight());
}

QSize TVerticalGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics fm(option.font);
    const QModelIndex first = index.siblingAtColumn(0);
    if (first.data(rlIsCategory).toBool())
        return {100, fm.height() + 12};
    if (index.column() != 0)
        return {100, fm.height() + 2 * kPadY};
    const QStringList captions = index.data(rlCaptions).toStringList();
    const int n = qMax(1, int(captions.size()));
    // Uses the column's width at the time of the call, so a hint obtained before the column is
    // resized may no longer fit the wrapped text.
    const int width = qMax(40, FView->columnWidth(0));
    int textH = fm.height();
    for (const QString& caption : captions) {
        // The floor of 10 keeps the wrapping width positive when many captions share a narrow
        // column. Width 200 with 3 captions gives 66 - 12 = 54.
        const int cellW = qMax(10, width / n - 2 * kPadX);
        const QRect bound = fm.boundingRect(QRect(0, 0, cellW, 10000), Qt::TextWordWrap, caption.trimmed());
        // The tallest caption sets the row height, from one line up to kMaxCaptionLines.
        textH = qMax(textH, qMin(bound.height(), fm.lineSpacing() * kMaxCaptionLines));
    }
    return {width, textH + 2 * kPadY};
}
