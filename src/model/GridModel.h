#pragma once
#include "GridCatalog.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TDataBind;

// One multi-editor row of the parameter grid, headless: its editor values (as the
// grid shows them), its visibility, and the binding every one of its editors shares.
class TGridRow {
public:
    explicit TGridRow(const TGridRowDef& def);

    QString Name() const { return QLatin1String(FDef->name); }
    QString Alias() const { return QLatin1String(FDef->alias); }
    QString Category() const { return QLatin1String(FDef->category); }
    const TGridRowDef& Def() const { return *FDef; }
    int EditorCount() const { return int(FValues.size()); }
    QString Caption(int editor) const;
    TEditorKind Kind(int editor) const;

    QString Value(int editor) const;
    void SetValue(int editor, const QString& value);
    const QStringList& Values() const { return FValues; }

    bool Visible() const { return FVisible; }
    void SetVisible(bool on) { FVisible = on; }

    // The binding of editor `editor` (all editors of a row share the row's binding).
    const TDataBind* EditorBinding(int editor) const;
    const TDataBind* Binding() const { return FBinding; }
    void SetBinding(const TDataBind* binding) { FBinding = binding; }

private:
    const TGridRowDef* FDef;
    QStringList FValues;
    bool FVisible = true;
    const TDataBind* FBinding = nullptr;
};

// The rows of the grid in grid order, and the visibility of its categories.
class TGridModel {
public:
    TGridModel();

    const std::vector<std::unique_ptr<TGridRow>>& Rows() const { return FRows; }
    // By objectName or short alias; nullptr when unknown.
    const TGridRow* Row(const QString& nameOrAlias) const;
    TGridRow* Row(const QString& nameOrAlias);
    // The row a request's TDataBind::Row points to, when it is still one of ours
    // (a request may outlive the grid it was made for).
    const TGridRow* RowOf(const TGridRow* handle) const;
    TGridRow* RowOf(const TGridRow* handle);

    bool CategoryVisible(const QString& name) const { return FCategoryVisible.value(name, true); }
    void SetCategoryVisible(const QString& name, bool on) { FCategoryVisible[name] = on; }

    // Back to the design state: empty values, rows visible unless hidden at design,
    // no bindings.
    void Reset();

private:
    std::vector<std::unique_ptr<TGridRow>> FRows;
    QHash<QString, TGridRow*> FByName;
    QHash<QString, bool> FCategoryVisible;
};
