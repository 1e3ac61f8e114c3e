/*
 * Decides whether a row write may go to a module, and gives the reason when it may not. The
 * constructor fills a grid and a register map for one model and its sensor flags; Check then only
 * reads that grid. A check goes from the row's existence through permission to the number of
 * values and their encoding, and stops at the first refusal.
 */
#include "GwRowCheck.h"

#include "codec/GridRowEncoder.h"
#include "config/ConfigPlan.h"
#include "link/ProcessValues.h"
#include "model/ModelLayout.h"

TGwRowCheck::TGwRowCheck(int model, const ModelCatalog::TChannelFlags& flags) : FModel(model)
{
    TProcessValues values;
    values.GSelectType = model;
    // The setters count channels from 1 and the flag arrays from 0: n = 4 reads index 3.
    for (int n = 1; n <= 4; ++n) {
        values.SetEletric(n, flags.eletric[n - 1]);
        values.SetVoltage(n, flags.voltage[n - 1]);
    }
    FMap.BindRegisters(model, values, FGrid);
    ModelLayout::ApplyToGrid(ModelLayout::Build(model, values, QString()), FGrid);
}

TGwRowCheck::~TGwRowCheck()
{
    FMap.Clear();
}

TGwRowCheck::TVerdict TGwRowCheck::Check(const QString& rowName, const QString& text,
                                         const std::optional<QStringList>& list,
                                         const std::optional<QStringList>& writable, bool serial) const
{
    TVerdict v;
    const TGridRow* row = FGrid.Row(rowName);
    if (!row || !ConfigPlan::IsSetting(*row)) {
        v.refusal = QStringLiteral("no row \"%1\" to write on %2").arg(rowName.left(64), ModelCatalog::NameOf(FModel));
        return v;
    }
    // From here on the row goes by its own name, so an alias in the topic meets the same rules as
    // the objectName.
    v.row = row->Name();
    // A given list replaces the default rules below: a row it names passes even if it could cut
    // the connection, and an empty list refuses every row.
    if (writable) {
        if (!writable->contains(v.row)) {
            v.refusal = QStringLiteral("row %1 is not in this module's writableRows").arg(row->Alias());
            return v;
        }
    } else if (ConfigPlan::CutsConnection(v.row, serial)) {
        v.refusal = QStringLiteral("row %1 could cut the gateway's connection to the module: list it in "
                                   "writableRows to allow it")
                        .arg(row->Alias());
        return v;
    } else if (ConfigPlan::IsSecretRow(v.row) || v.row == QLatin1String("cxMultiEditorRowFwUpEnable")) {
        v.refusal =
            QStringLiteral("row %1 is not written through MQTT unless listed in writableRows").arg(row->Alias());
        return v;
    }
    // With one editor the text stays whole, blanks included. With two, "10  20" gives "10" and
    // "20", because empty parts are skipped.
    if (list)
        v.values = *list;
    else if (row->EditorCount() == 1)
        v.values = QStringList{text};
    else
        v.values = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (v.values.size() != row->EditorCount()) {
        v.refusal = QStringLiteral("row %1 takes %2 value(s), the payload has %3")
                        .arg(row->Alias())
                        .arg(row->EditorCount())
                        .arg(v.values.size());
        return v;
    }
    // A trial run of the encoder: only the kind and the message of the result are used here.
    const ValueCodec::TEncoded e = GridRowEncoder::Encode(*row, v.values, 0);
    if (e.kind == ValueCodec::TEncoded::Rejected)
        v.refusal = e.message;
    else if (e.kind != ValueCodec::TEncoded::Data)
        v.refusal = QStringLiteral("an empty value writes nothing");
    return v;
}
