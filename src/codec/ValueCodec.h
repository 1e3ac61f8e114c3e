#pragma once
#include "model/DataBind.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Register values to display texts and grid edits back to register bytes, as pure
// functions. Every decoder reads only the bytes it is given and does nothing with
// too few of them.
namespace ValueCodec {

// Locale numbers of the label texts.
constexpr int LocaleEnglish = 1033;
constexpr int LocaleChinese = 2052;
constexpr int LocaleNone = 0;

// The rejection texts of grid edits.
QString BadInputText();     // "输入的字符不合理！"
QString BadFormatText();    // "数据格式错误，请重新输入！"
QString AddressRangeText(); // "输入的数字超出了范围（1-253）！"

// UTF-8 text of register bytes: the zero bytes that pad a text end it; nothing when
// the bytes before them are not valid UTF-8.
std::optional<QString> Utf8Text(const QByteArray& bytes);

// A label of the module information bar and its new text.
struct TLabelText {
    QString label; // cxLabel1, cxLabel6, cxLabel3, cxLabelDateTime or cxLabel24
    QString text;  // the prefix of the locale, then the value
    QString value; // the value alone ("V1.2.3", the device name, ...)
};
// The label a label-type reply fills (TRversion, TYversion, TLabel3, Tbcd, TMACRead),
// with the prefix of the locale: Chinese under 2052, English under any other.
std::optional<TLabelText> DecodeLabel(TDtaType type, const QByteArray& data, int locale);
// The 12 hex digits of a MAC reply (for GMacText); empty with fewer than 6 bytes.
QString MacDigits(const QByteArray& data);

// Decodes a reply into the editor values of a grid row (editors of `values` that the
// type sets are replaced, the others kept). False, and nothing changed, when the type
// shows nothing in a row or the data is too short for it.
bool DecodeRow(TDtaType type, const QByteArray& data, QStringList& values);

// Line-control byte of the RS485 rows and its reading. Parity NONE, ODD, EVEN, MARK
// or SPACE in any case, data bits 5..8, stop bits 1 or 2; nothing for anything else.
std::optional<quint8> LineControlByte(const QString& parity, const QString& dataBits, const QString& stopBits);
QString ParityText(quint8 lineControl);
int DataBitsOf(quint8 lineControl);
int StopBitsOf(quint8 lineControl);

// The outcome of encoding a grid edit.
struct TEncoded {
    enum TKind {
        Data,       // `bytes` are the register contents to write
        NotWritten, // the type is never written (the queue still gets a tick)
        Empty,      // an empty editor of a type that writes nothing then
        Rejected,   // `message` says why; nothing is sent
    };
    TKind kind = NotWritten;
    QByteArray bytes;
    QString message;
};
// A number row's own range, narrower than the register's 0..65535, and the text
// that refuses a number outside it.
struct TNumberRange {
    qint64 lo;
    qint64 hi;
    QString message;
};

// Encodes the editors of a row bound with `type` and `len` registers after the
// editor `edited` changed. Data is always exactly 2 x len bytes. `range` narrows a
// Tdata or TTCPPort row.
TEncoded EncodeRow(TDtaType type, quint16 len, const QStringList& values, int edited,
                   const std::optional<TNumberRange>& range = std::nullopt);

// The eight bytes of the time setting: year (two digits), month, day, hour, minute,
// second in BCD, 0, weekday 1 (Monday) .. 7 (Sunday).
QByteArray TimeSettingData(const QDateTime& when);

} // namespace ValueCodec
