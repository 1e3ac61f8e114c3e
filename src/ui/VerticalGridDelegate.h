#pragma once
#include <QStyledItemDelegate>

class QTreeView;

// Paints the parameter grid: bold spanning category rows with a chevron, caption
// cells split into one sub-cell per editor (wrapped text), light grid lines.
class TVerticalGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Item data roles the grid fills in column 0.
    enum TRole { rlIsCategory = Qt::UserRole + 1, rlCaptions, rlName };

    explicit TVerticalGridDelegate(QTreeView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void PaintCategory(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void PaintCaptions(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QTreeView* FView;
};
