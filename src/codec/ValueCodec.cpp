/*
 * Converts between the register bytes of a module and the texts that labels and row editors show,
 * chosen by data type. DecodeLabel and DecodeRow read bytes and check the length before they index
 * into them. EncodeRow goes the other way: it validates the texts, builds big-endian bytes and
 * lets Bytes fit them to the register count of the binding. Its result says whether there is data
 * to write, an empty edit, a refusal with a message, or a type that is not written.
 * TimeSettingData builds the clock bytes that DecodeLabel shows as a date.
 */
#include "ValueCodec.h"

#include "util/CoreTexts.h"

#include <QStringDecoder>

namespace ValueCodec {

namespace {

quint8 B(const QByteArray& d, int i)
{
    // The cast keeps bytes from 0x80 up positive where char is signed. There is no bounds check
    // here; callers test the size first.
    return quint8(d[i]);
}
int Word(const QByteArray& d, int i)
{
    return B(d, i) * 256 + B(d, i + 1);
}
QString Hex2(quint8 b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}
QString HexDigit(int v)
{
    return QString(QLatin1Char("0123456789ABCDEF"[v & 0xF]));
}

// A whole number within [lo, hi] from an editor's text.
std::optional<qint64> Number(const QString& text, qint64 lo, qint64 hi)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    // Empty text fails the conversion and is refused too. The limits are compared in 64 bits, so
    // 70000 is turned away instead of wrapping to 4464.
    if (!ok || v < lo || v > hi)
        return std::nullopt;
    return v;
}

TEncoded Reject(const QString& message)
{
    TEncoded e;
    e.kind = TEncoded::Rejected;
    e.message = message;
    return e;
}

// Makes the data exactly 2 * len bytes, where len counts registers: longer data is cut and shorter
// data is filled with zeros. Two bytes with len 4 get six zeros after them.
TEncoded Bytes(QByteArray bytes, quint16 len)
{
    TEncoded e;
    e.kind = TEncoded::Data;
    bytes = bytes.left(2 * len);
    bytes.append(QByteArray(2 * len - bytes.size(), '\0'));
    e.bytes = bytes;
    return e;
}

TEncoded EmptyEdit()
{
    TEncoded e;
    e.kind = TEncoded::Empty;
    return e;
}

// High byte first: 502 becomes 01 F6. Callers have already limited v to 0..65535.
QByteArray Word16(qint64 v)
{
    QByteArray w;
    w.append(char((v >> 8) & 0xFF));
    w.append(char(v & 0xFF));
    return w;
}

// The longest prefix of at most `max` bytes that is still whole UTF-8.
QByteArray CutUtf8(const QByteArray& bytes, int max)
{
    if (bytes.size() <= max)
        return bytes;
    int cut = max;
    // A byte of the form 10xxxxxx continues a character that began earlier, so the cut moves back
    // to that character's first byte and drops it whole. With two three-byte characters and max 4,
    // the cut goes from 4 to 3.
    while (cut > 0 && (quint8(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}

} // namespace

QString BadInputText()
{
    return CoreText(TCoreText::BadInput);
}
QString BadFormatText()
{
    return CoreText(TCoreText::BadFormat);
}
QString AddressRangeText()
{
    return CoreText(TCoreText::NumberOutOfRange);
}

std::optional<QString> Utf8Text(const QByteArray& bytes)
{
    // Text ends at the first zero byte, which matches the zero filling that Bytes adds on writing.
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    // Stateless makes an incomplete sequence at the end count as an error instead of being held
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = decoder.decode(text);
    if (decoder.hasError())
        return std::nullopt;
    return s;
}

QString MacDigits(const QByteArray& data)
{
    if (data.size() < 6)
        return {};
    QString s;
    for (int i = 0; i < 6; ++i)
        s += Hex2(B(data, i));
    return s;
}

std::optional<TLabelText> DecodeLabel(TDtaType type, const QByteArray& data, int locale)
{
    const bool zh = locale == LocaleChinese;
    // The prefix is the label's caption; the value is what the module said, kept
    // apart so that a front end can re-caption the label without reading it again.
    const auto labelled = [](const char* label, const QString& prefix, const QString& value) {
        return TLabelText{QLatin1String(label), prefix + value, value};
    };
    switch (type) {
    // The first byte is shown in decimal and the second as two separate hex digits: 01 23 reads
    // V1.2.3.
    case TRversion:
        if (data.size() < 2)
            return std::nullopt;
        // Joined, not formatted: a refresh reads the version every round.
        return labelled("cxLabel1", zh ? QStringLiteral("MCU软件版本:") : QStringLiteral("MCU Software Version:"),
                        QStringLiteral("V") + QString::number(B(data, 0)) + QLatin1Char('.') +
                            HexDigit(B(data, 1) >> 4) + QLatin1Char('.') + HexDigit(B(data, 1)));
    case TYversion:
        if (data.size() < 2)
            return std::nullopt;
        // Only the high half of the second byte is shown, so 01 23 reads V1.2.
        return labelled("cxLabel6", zh ? QStringLiteral("MCU硬件版本:") : QStringLiteral("MCU Hardware Version:"),
                        QStringLiteral("V") + QString::number(B(data, 0)) + QLatin1Char('.') +
                            HexDigit(B(data, 1) >> 4));
    // There is no length check here: empty data or invalid UTF-8 still gives a label, with an
    // empty value.
    case TLabel3:
        return labelled("cxLabel3", zh ? QStringLiteral("设备名称:") : QStringLiteral("Dev Name:"),
                        Utf8Text(data).value_or(QString()));
    case Tbcd:
        if (data.size() < 8)
            return std::nullopt;
        // The date bytes are BCD, so their hex digits are already the decimal ones: 0x24 shows as
        // 24. Byte 6 is skipped and byte 7, the weekday, is shown as a plain number, in the layout
        // TimeSettingData writes.
        return labelled("cxLabelDateTime", QString(),
                        QStringLiteral("20%1-%2-%3 %4:%5:%6 %7")
                            .arg(Hex2(B(data, 0)), Hex2(B(data, 1)), Hex2(B(data, 2)), Hex2(B(data, 3)),
                                 Hex2(B(data, 4)), Hex2(B(data, 5)))
                            .arg(B(data, 7)));
    case TMACRead:
        if (data.size() < 6)
            return std::nullopt;
        return labelled("cxLabel24", QStringLiteral("MAC:"), MacDigits(data));
    default: return std::nullopt;
    }
}

QString ParityText(quint8 lc)
{
    // Bit 3 switches parity on and bits 4 and 5 choose its kind, so those two mean nothing while
    // bit 3 is clear. 0x18 reads as EVEN.
    if (!(lc & 0x08))
        return QStringLiteral("NONE");
    switch ((lc >> 4) & 3) {
    case 0: return QStringLiteral("ODD");
    case 1: return QStringLiteral("EVEN");
    case 2: return QStringLiteral("MARK");
    default: return QStringLiteral("SPACE");
    }
}

int DataBitsOf(quint8 lc)
{
    return 5 + (lc & 3);
}
int StopBitsOf(quint8 lc)
{
    return (lc & 0x04) ? 2 : 1;
}

std::optional<quint8> LineControlByte(const QString& parity, const QString& dataBits, const QString& stopBits)
{
    // Only settings the line-control byte can say are written: anything else would be
    // sent as some other setting than the one asked for.
    static const char* const kParities[] = {"NONE", "ODD", "EVEN", "MARK", "SPACE"};
    // Matched to kParities by index, so both arrays must keep the same order. ParityText turns
    // each value back into its name.
    static const quint8 kParityBits[] = {0x00, 0x08, 0x18, 0x28, 0x38};
    const QString p = parity.trimmed().toUpper();
    std::optional<quint8> lc;
    for (int i = 0; i < 5; ++i)
        if (p == QLatin1String(kParities[i]))
            lc = kParityBits[i];
    const auto bits = Number(dataBits, 5, 8);
    const auto stop = Number(stopBits, 1, 2);
    if (!lc || !bits || !stop)
        return std::nullopt;
    // 5 data bits are 00; the reading above maps 01 to 6, so 6 is written as 01.
    *lc |= quint8(*bits - 5);
    // EVEN with 8 data bits and 2 stop bits gives 0x18 | 0x03 | 0x04 = 0x1F.
    if (*stop == 2)
        *lc |= 0x04;
    return lc;
}

// Fills the editor texts of a row from its register bytes. Each case checks the byte and editor
// counts before it writes, so a false result leaves v unchanged; surplus bytes are ignored.
bool DecodeRow(TDtaType type, const QByteArray& d, QStringList& v)
{
    auto need = [&](int bytes, int editors) { return d.size() >= bytes && v.size() >= editors; };
    switch (type) {
    case Tstring:
        if (!need(0, 1))
            return false;
        // Invalid UTF-8 clears the editor and still counts as decoded.
        v[0] = Utf8Text(d).value_or(QString());
        return true;
    case Tdata:
    case TTCPPort:
        if (!need(2, 1))
            return false;
        v[0] = QString::number(Word(d, 0));
        return true;
    case Tip:
        if (!need(4, 1))
            return false;
        v[0] = QStringLiteral("%1.%2.%3.%4").arg(B(d, 0)).arg(B(d, 1)).arg(B(d, 2)).arg(B(d, 3));
        return true;
    case Tchoice:
        if (!need(2, 1))
            return false;
        v[0] = QString::number(B(d, 1));
        return true;
    case TCalibration:
        if (!need(4, 2))
            return false;
        v[0] = QString::number(Word(d, 0));
        v[1] = QString::number(Word(d, 2));
        return true;
    case TRFC2217:
        if (!need(4, 4))
            return false;
        // The rate takes three bytes, high byte first: 01 C2 00 is 115200. The fourth byte holds
        // the line settings.
        v[0] = QString::number(B(d, 0) * 65536 + B(d, 1) * 256 + B(d, 2));
        v[1] = ParityText(B(d, 3));
        v[2] = QString::number(DataBitsOf(B(d, 3)));
        v[3] = QString::number(StopBitsOf(B(d, 3)));
        return true;
    case TMAC:
        if (!need(6, 1))
            return false;
        v[0] = MacDigits(d);
        return true;
    default: return false;
    }
}

TEncoded EncodeRow(TDtaType type, quint16 len, const QStringList& values, int edited,
                   const std::optional<TNumberRange>& range)
{
    // An index outside the list gives empty text, and each type then decides: a number is
    // rejected, an address counts as an empty edit and a string becomes all zeros.
    const QString text = edited >= 0 && edited < values.size() ? values[edited] : QString();
    auto editor = [&values](int i) { return i < values.size() ? values[i] : QString(); };
    switch (type) {
    // Cutting at a character boundary has to come before Bytes, whose plain cut could split a
    // character.
    case Tstring: return Bytes(CutUtf8(text.toUtf8(), 2 * len), len);
    case Tdata:
    case TTCPPort: {
        const auto v = Number(text, 0, 65535);
        if (!v)
            return Reject(BadInputText());
        // The 16-bit check above comes first, so text that is no number gets the general message,
        // and only a valid number outside the narrower range gets the range's own.
        if (range && (*v < range->lo || *v > range->hi))
            return Reject(range->message);
        return Bytes(Word16(*v), len);
    }
    case Tip: {
        if (text.trimmed().isEmpty())
            return EmptyEdit();
        const QStringList parts = text.trimmed().split(QLatin1Char('.'));
        // Exactly four parts, each 0..255: a fifth part or 300 would otherwise be
        // written as some other address than the one typed.
        if (parts.size() != 4)
            return Reject(BadFormatText());
        QByteArray bytes;
        for (const QString& p : parts) {
            const auto v = Number(p, 0, 255);
            if (!v)
                return Reject(BadInputText());
            bytes.append(char(*v));
        }
        return Bytes(bytes, len);
    }
    case Tchoice: {
        if (text.trimmed().isEmpty())
            return EmptyEdit();
        const auto v = Number(text, 0, 65535);
        if (!v)
            return Reject(BadInputText());
        return Bytes(Word16(*v), len);
    }
    case TRFC2217: {
        // This looks at the edited editor only: clearing it writes nothing, whereas an empty
        // neighbour is rejected below. All four editors are sent together, whichever one changed.
        if (text.trimmed().isEmpty())
            return EmptyEdit();
        // The upper limit is what the three rate bytes can hold.
        const auto baud = Number(editor(0), 1, 0xFFFFFF);
        const auto lc = LineControlByte(editor(1), editor(2), editor(3));
        if (!baud || !lc)
            return Reject(BadInputText());
        QByteArray bytes;
        bytes.append(char((*baud >> 16) & 0xFF));
        bytes.append(char((*baud >> 8) & 0xFF));
        bytes.append(char(*baud & 0xFF));
        bytes.append(char(*lc));
        return Bytes(bytes, len);
    }
    // Both words are always written together. A cleared editor is rejected here, not treated as an
    // empty edit.
    case TCalibration: {
        const auto slope = Number(editor(0), 0, 65535);
        const auto offset = Number(editor(1), 0, 65535);
        if (!slope || !offset)
            return Reject(BadInputText());
        return Bytes(Word16(*slope) + Word16(*offset), len);
    }
    // Types without a case above, TMAC among them, are not written through a row.
    default: {
        TEncoded e;
        e.kind = TEncoded::NotWritten;
        return e;
    }
    }
}

QByteArray TimeSettingData(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // Packs two decimal digits into one byte, so 59 becomes 0x59; digits above the tens are
    // dropped.
    auto bcd = [](int v) { return char(((v / 10) % 10) << 4 | (v % 10)); };
    QByteArray out;
    out.append(bcd(d.year() % 100));
    out.append(bcd(d.month()));
    out.append(bcd(d.day()));
    out.append(bcd(t.hour()));
    out.append(bcd(t.minute()));
    out.append(bcd(t.second()));
    // Fills byte 6, so that the weekday lands in byte 7 where DecodeLabel reads it.
    out.append('\0');
    // Qt counts weekdays from 1 for Monday to 7 for Sunday, and gives 0 for an invalid date.
    out.append(char(d.dayOfWeek()));
    return out;
}

} // namespace ValueCodec
