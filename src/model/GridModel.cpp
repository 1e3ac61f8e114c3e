/*
 * Keeps the grid's live state on top of the constant row table: editor values, visibility and
 * bindings. The TGridModel constructor makes one TGridRow per table entry, and Reset later clears
 * the state without replacing the rows, so row pointers held elsewhere survive it.
 */
#include "GridModel.h"

TGridRow::TGridRow(const TGridRowDef& def) : FDef(&def)
{
    // The kinds decide the number of editors; SetValue ignores an index beyond them.
    for (qsizetype i = 0; i < def.kinds.size(); ++i)
        FValues.append(QString());
    FVisible = !def.hiddenAtDesign;
}

QString TGridRow::Caption(int editor) const
{
    if (editor < 0 || editor >= FDef->captions.size())
        return {};
    return QString::fromUtf8(FDef->captions[editor]);
}

TEditorKind TGridRow::Kind(int editor) const
{
    if (editor < 0 || editor >= FDef->kinds.size())
        return TEditorKind::Text;
    return FDef->kinds[editor];
}

QString TGridRow::Value(int editor) const
{
    return editor >= 0 && editor < FValues.size() ? FValues[editor] : QString();
}

void TGridRow::SetValue(int editor, const QString& value)
{
    if (editor >= 0 && editor < FValues.size())
        FValues[editor] = value;
}

const TDataBind* TGridRow::EditorBinding(int editor) const
{
    return editor >= 0 && editor < FValues.size() ? FBinding : nullptr;
}

TGridModel::TGridModel()
{
    for (const TGridRowDef& def : GridCatalog::Rows()) {
        // Rows live on the heap, so the pointers stored in FByName stay valid while the vector
        // grows.
        FRows.push_back(std::make_unique<TGridRow>(def));
        TGridRow* row = FRows.back().get();
        FByName.insert(row->Name(), row);
        FByName.insert(row->Alias(), row);
    }
}

const TGridRow* TGridModel::Row(const QString& nameOrAlias) const
{
    return FByName.value(nameOrAlias, nullptr);
}

TGridRow* TGridModel::Row(const QString& nameOrAlias)
{
    return FByName.value(nameOrAlias, nullptr);
}

const TGridRow* TGridModel::RowOf(const TGridRow* handle) const
{
    return const_cast<TGridModel*>(this)->RowOf(handle);
}

// Compares addresses without dereferencing the handle, so a pointer to a row that no longer exists
// can be passed in.
TGridRow* TGridModel::RowOf(const TGridRow* handle)
{
    if (!handle)
        return nullptr;
    for (const auto& r : FRows)
        if (r.get() == handle)
            return r.get();
    return nullptr;
}

void TGridModel::Reset()
{
    for (auto& r : FRows) {
        for (int i = 0; i < r->EditorCount(); ++i)
            r->SetValue(i, QString());
        r->SetVisible(!r->Def().hiddenAtDesign);
        r->SetBinding(nullptr);
    }
    FCategoryVisible.clear();
}
