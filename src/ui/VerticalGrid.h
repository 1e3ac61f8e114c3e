#pragma once
#include "ui/GridRowEditors.h"

#include <QHash>
#include <QSet>
#include <QTreeWidget>

// The vertical parameter grid: collapsible category rows (bold, spanning both
// columns) and multi-editor rows of up to four editors side by side, each with its
// own caption. Rows and categories are addressed by their object names; each row's
// editor panel carries the row's name as objectName, its editors "<row>Editor<i>".
class TVerticalGrid : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kMaxEditors = 4;

    explicit TVerticalGrid(QWidget* parent = nullptr);

    bool AddCategory(const QString& name, const QString& caption);
    // `category` empty (or unknown) puts the row at the top level. Returns false for
    // a duplicate name or a row without editors.
    bool AddMultiEditorRow(const QString& name, const QString& category, const QStringList& captions,
                           const QList<TEditorKind>& kinds);

    bool HasRow(const QString& name) const { return FRows.contains(name); }
    bool HasCategory(const QString& name) const { return FCategories.contains(name); }
    // Multi-editor rows in the grid's order (top to bottom, hidden ones included).
    QStringList RowNames() const;
    QStringList CategoryNames() const;
    // The category a row belongs to, empty at the top level.
    QString CategoryOf(const QString& row) const;

    int EditorCount(const QString& row) const;
    QWidget* Editor(const QString& row, int index) const;
    TGridRowEditors* RowEditors(const QString& row) const;

    // Rows and categories alike: a hidden category hides its rows.
    void SetRowVisible(const QString& name, bool visible);
    void SetCategoryVisible(const QString& name, bool visible) { SetRowVisible(name, visible); }
    // Whether a row (or category) is shown: not hidden itself nor inside a hidden category.
    bool IsRowVisible(const QString& name) const;
    bool IsCategoryVisible(const QString& name) const { return IsRowVisible(name); }
    void SetCategoryExpanded(const QString& name, bool expanded);

    // Programmatic values never emit EditValueChanged.
    void SetEditorValue(const QString& row, int index, const QString& text);
    QString EditorValue(const QString& row, int index) const;
    // Replaces the items a list editor offers; a choice editor otherwise offers the
    // numbers its caption names.
    void SetChoiceItems(const QString& row, int index, const QStringList& items);

    void SetEditorCaption(const QString& row, int index, const QString& caption);
    QString EditorCaption(const QString& row, int index) const;
    void SetCategoryCaption(const QString& name, const QString& caption);
    QString CategoryCaption(const QString& name) const;

Q_SIGNALS:
    // The user committed a changed value (Enter, leaving the editor, a list pick).
    void EditValueChanged(const QString& row, int editorIndex, const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TRow {
        QTreeWidgetItem* Item = nullptr;
        TGridRowEditors* Editors = nullptr;
    };
    QTreeWidgetItem* ItemOf(const QString& name) const;
    void UpdateToolTip(QTreeWidgetItem* item);
    void SeedChoiceItems(const QString& row, int index);
    void FitColumns();

    QHash<QString, QTreeWidgetItem*> FCategories;
    QHash<QString, TRow> FRows;
    QSet<QPair<QString, int>> FExplicitItems; // list editors whose items the owner set
};
