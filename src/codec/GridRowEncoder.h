#pragma once
#include "ValueCodec.h"

class TGridRow;
class TDataBind;

// The one way editor values of a grid row become register bytes: the row's binding
// and the narrower range its caption states, then the value codec. The grid edit
// and a configuration apply both go through here.
namespace GridRowEncoder {

// `values` are the row's editor texts (the row's own when omitted); `edited` is the
// editor that changed. Without a binding the result is NotWritten.
ValueCodec::TEncoded Encode(const TGridRow& row, const QStringList& values, int edited);
ValueCodec::TEncoded Encode(const TGridRow& row, int edited);

} // namespace GridRowEncoder
