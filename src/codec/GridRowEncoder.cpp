/*
 * Looks up the edited editor's binding and an optional number range by row name, then passes both
 * to ValueCodec::EncodeRow.
 */
#include "GridRowEncoder.h"

#include "model/GridModel.h"

namespace GridRowEncoder {

ValueCodec::TEncoded Encode(const TGridRow& row, const QStringList& values, int edited)
{
    const TDataBind* binding = row.EditorBinding(edited);
    if (!binding)
        return {};
    std::optional<ValueCodec::TNumberRange> range;
    // A row without a catalogued range leaves range empty, so only the codec's own limits apply.
    if (const TNumberRangeDef* r = GridCatalog::NumberRange(row.Name()))
        range = ValueCodec::TNumberRange{r->lo, r->hi,
                                         r->address ? ValueCodec::AddressRangeText() : ValueCodec::BadInputText()};
    return ValueCodec::EncodeRow(binding->DataType, binding->Len, values, edited, range);
}

ValueCodec::TEncoded Encode(const TGridRow& row, int edited)
{
    return Encode(row, row.Values(), edited);
}

} // namespace GridRowEncoder
