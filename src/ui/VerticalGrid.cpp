/*
 * Keeps a two-column tree in which column 0 holds the captions and column 1 one panel of editors
 * per row. Two hash tables lead from names to tree items and editor panels, while the item data
 * carries the name, the captions and the category mark, so the order of rows is read from the tree
 * itself. A committed edit travels from the editor panel through EditValueChanged to the owner,
 * together with the row name. Choice lists are filled from the captions until the owner sets items
 * of its own.
 */
#include "ui/VerticalGrid.h"

#include "ui/VerticalGridDelegate.h"

#include <QHeaderView>
#include <QResizeEvent>

using TRole = TVerticalGridDelegate::TRole;

TVerticalGrid::TVerticalGrid(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    // Rows may differ in height, since a long caption can take more than one line.
    setUniformRowHeights(false);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus); // Tab walks through the editors
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A single click already toggles a category; the built-in double click would toggle it once
    // more.
    setExpandsOnDoubleClick(false);
    setItemDelegate(new TVerticalGridDelegate(this));
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(0xF8, 0xFA, 0xFC));
    setPalette(pal);

    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        // Item clicks on parameter rows come here as well and are ignored.
        if (item->data(0, TRole::rlIsCategory).toBool())
            item->setExpanded(!item->isExpanded());
    });
    // The chevron of a category follows its state.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem*) { viewport()->update(); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem*) { viewport()->update(); });
}

// Categories and rows share one set of names, because ItemOf and SetRowVisible take either kind. A
// name already used by the other kind is therefore refused too.
bool TVerticalGrid::AddCategory(const QString& name, const QString& caption)
{
    if (name.isEmpty() || FCategories.contains(name) || FRows.contains(name))
        return false;
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, caption);
    item->setData(0, TRole::rlIsCategory, true);
    item->setData(0, TRole::rlName, name);
    item->setFlags(Qt::ItemIsEnabled);
    // Spanning and expanding act on the view, so the item must already be in the tree; its
    // constructor put it there.
    item->setFirstColumnSpanned(true);
    item->setExpanded(true);
    FCategories.insert(name, item);
    return true;
}

bool TVerticalGrid::AddMultiEditorRow(const QString& name, const QString& category, const QStringList& captions,
                                      const QList<TEditorKind>& kinds)
{
    if (name.isEmpty() || kinds.isEmpty() || FRows.contains(name) || FCategories.contains(name))
        return false;
    // Kinds beyond kMaxEditors are dropped, and the captions are cut or filled with empty ones to
    // match. Five kinds with two captions give four editors whose last two captions are empty.
    // SetEditorCaption relies on the two counts being equal.
    const QList<TEditorKind> used = kinds.mid(0, kMaxEditors);
    QStringList caps = captions.mid(0, used.size());
    while (caps.size() < used.size())
        caps << QString();

    // An unknown category gives null here, and the row goes to the top level.
    QTreeWidgetItem* parentItem = FCategories.value(category, nullptr);
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
    item->setData(0, TRole::rlIsCategory, false);
    item->setData(0, TRole::rlName, name);
    item->setData(0, TRole::rlCaptions, caps);
    item->setFlags(Qt::ItemIsEnabled);
    UpdateToolTip(item);

    auto* editors = new TGridRowEditors(name, used);
    // The tree takes ownership of the panel, so the pointer kept in FRows must not be deleted by
    // hand.
    setItemWidget(item, 1, editors);
    connect(editors, &TGridRowEditors::Committed, this,
            [this, name](int index, const QString& text) { Q_EMIT EditValueChanged(name, index, text); });
    // Must come before the seeding, which finds the editors and captions through FRows.
    FRows.insert(name, {item, editors});
    for (int i = 0; i < used.size(); ++i)
        SeedChoiceItems(name, i);
    return true;
}

// Walks the tree because a hash has no order. Two levels are enough: categories sit only at the
// top, and rows have no children.
QStringList TVerticalGrid::RowNames() const
{
    QStringList out;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        if (!top->data(0, TRole::rlIsCategory).toBool()) {
            out << top->data(0, TRole::rlName).toString();
            continue;
        }
        for (int j = 0; j < top->childCount(); ++j)
            out << top->child(j)->data(0, TRole::rlName).toString();
    }
    return out;
}

QStringList TVerticalGrid::CategoryNames() const
{
    QStringList out;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->data(0, TRole::rlIsCategory).toBool())
            out << topLevelItem(i)->data(0, TRole::rlName).toString();
    }
    return out;
}

// An unknown row and a row at the top level both give an empty name.
QString TVerticalGrid::CategoryOf(const QString& row) const
{
    const TRow r = FRows.value(row);
    if (!r.Item || !r.Item->parent())
        return QString();
    return r.Item->parent()->data(0, TRole::rlName).toString();
}

int TVerticalGrid::EditorCount(const QString& row) const
{
    const TRow r = FRows.value(row);
    return r.Editors ? r.Editors->Count() : 0;
}

QWidget* TVerticalGrid::Editor(const QString& row, int index) const
{
    const TRow r = FRows.value(row);
    return r.Editors ? r.Editors->Editor(index) : nullptr;
}

TGridRowEditors* TVerticalGrid::RowEditors(const QString& row) const
{
    return FRows.value(row).Editors;
}

// Null when the name is neither a category nor a row.
QTreeWidgetItem* TVerticalGrid::ItemOf(const QString& name) const
{
    if (QTreeWidgetItem* cat = FCategories.value(name, nullptr))
        return cat;
    return FRows.value(name).Item;
}

void TVerticalGrid::SetRowVisible(const QString& name, bool visible)
{
    if (QTreeWidgetItem* item = ItemOf(name))
        item->setHidden(!visible);
}

// Only hiding counts: a row in a collapsed category is still reported as visible, and an unknown
// name is not.
bool TVerticalGrid::IsRowVisible(const QString& name) const
{
    QTreeWidgetItem* item = ItemOf(name);
    if (!item)
        return false;
    for (QTreeWidgetItem* i = item; i; i = i->parent()) {
        if (i->isHidden())
            return false;
    }
    return true;
}

void TVerticalGrid::SetCategoryExpanded(const QString& name, bool expanded)
{
    if (QTreeWidgetItem* cat = FCategories.value(name, nullptr))
        cat->setExpanded(expanded);
}

// An unknown row is ignored without a message.
void TVerticalGrid::SetEditorValue(const QString& row, int index, const QString& text)
{
    if (TGridRowEditors* e = RowEditors(row))
        e->SetValue(index, text);
}

QString TVerticalGrid::EditorValue(const QString& row, int index) const
{
    const TGridRowEditors* e = RowEditors(row);
    return e ? e->Value(index) : QString();
}

void TVerticalGrid::SetChoiceItems(const QString& row, int index, const QStringList& items)
{
    if (TGridRowEditors* e = RowEditors(row)) {
        e->SetItems(index, items);
        // From now on the caption no longer decides the items of this editor. Nothing takes the
        // mark away again.
        FExplicitItems.insert({row, index});
    }
}

void TVerticalGrid::SetEditorCaption(const QString& row, int index, const QString& caption)
{
    QTreeWidgetItem* item = FRows.value(row).Item;
    if (!item)
        return;
    QStringList caps = item->data(0, TRole::rlCaptions).toStringList();
    if (index < 0 || index >= caps.size())
        return;
    // The new captions are stored first, since both the tool tip and the seeding read them back
    // from the item.
    caps[index] = caption;
    item->setData(0, TRole::rlCaptions, caps);
    UpdateToolTip(item);
    SeedChoiceItems(row, index);
    // A longer caption may need another line.
    scheduleDelayedItemsLayout();
}

QString TVerticalGrid::EditorCaption(const QString& row, int index) const
{
    QTreeWidgetItem* item = FRows.value(row).Item;
    return item ? item->data(0, TRole::rlCaptions).toStringList().value(index) : QString();
}

void TVerticalGrid::SetCategoryCaption(const QString& name, const QString& caption)
{
    if (QTreeWidgetItem* cat = FCategories.value(name, nullptr))
        cat->setText(0, caption);
}

QString TVerticalGrid::CategoryCaption(const QString& name) const
{
    QTreeWidgetItem* cat = FCategories.value(name, nullptr);
    return cat ? cat->text(0) : QString();
}

// Does nothing for an unknown row, for editors other than Choice, or where the owner has set the
// items.
void TVerticalGrid::SeedChoiceItems(const QString& row, int index)
{
    TGridRowEditors* e = RowEditors(row);
    if (!e || e->Kind(index) != TEditorKind::Choice || FExplicitItems.contains({row, index}))
        return;
    const QStringList numbers = ChoiceNumbers(EditorCaption(row, index));
    // An unchanged list is not set again, so a new caption with the same numbers leaves the editor
    // alone.
    if (numbers != e->Items(index))
        e->SetItems(index, numbers);
}

// The captions of all editors in the row are joined: "A" and "B" give "A / B".
void TVerticalGrid::UpdateToolTip(QTreeWidgetItem* item)
{
    const QStringList caps = item->data(0, TRole::rlCaptions).toStringList();
    item->setToolTip(0, caps.join(QStringLiteral(" / ")));
}

void TVerticalGrid::FitColumns()
{
    // Captions take about 45 % of the width, the editors the rest.
    const int w = viewport()->width();
    // In whole numbers: a viewport of 401 gives 401 * 45 / 100 = 180. Without any width yet, the
    // column keeps its size.
    if (w > 0)
        setColumnWidth(0, w * 45 / 100);
    scheduleDelayedItemsLayout();
}

void TVerticalGrid::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // Applied on each resize, so a column width set by other means lasts only until the next one.
    FitColumns();
}
