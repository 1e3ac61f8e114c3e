/*
 * Converts a module configuration between JSON bytes and TConfigData, and reads and writes the
 * file that holds them. Parse checks the syntax, then repeated keys, then format, version and
 * model, and then fills the data section by section; the first error ends it and no data is
 * returned. It also keeps the whole JSON object in `original`, which Serialize takes as its base
 * so that unknown keys survive a round trip. Load and Save add the file handling, and Save borrows
 * `original` from the file it replaces when the data has none.
 */
#include "ConfigFile.h"

#include "model/GridCatalog.h"
#include "util/CoreTexts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <cmath>
#include <vector>

namespace {

// Serialize writes this marker and Parse demands it, so changing the text makes every file saved
// before unreadable.
const QString kFormatName = QStringLiteral("vekio-config");
// A file is not read whole beyond this: a configuration is a few kilobytes.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// A JSON number that is a whole number within lo..hi.
std::optional<int> WholeIn(const QJsonValue& v, int lo, int hi)
{
    // A missing key arrives as an undefined value and fails here too, so callers need no separate
    // check that it is present.
    if (!v.isDouble())
        return std::nullopt;
    // JSON numbers are doubles: 7.0 gives 7, while 7.5 fails the floor test below. The range test
    // is written negated so that a value which compares false with everything is refused as well.
    const double d = v.toDouble();
    // The range first: converting a number far outside it to an integer is undefined.
    if (!(d >= lo && d <= hi) || d != std::floor(d))
        return std::nullopt;
    return int(d);
}

QJsonArray FlagArray(const bool (&flags)[4])
{
    QJsonArray a;
    for (bool f : flags)
        a.append(f);
    return a;
}

// On false some flags may already be overwritten; Parse then drops the whole data, so a half-read
// set does not get out.
bool ReadFlags(const QJsonValue& v, bool (&flags)[4])
{
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!a[i].isBool())
            return false;
        flags[i] = a[i].toBool();
    }
    return true;
}

// The order ties three places together: the index into f[] in ParseLogic, the one in Serialize,
// and the limit there, where the first four fields are bytes (up to 255) and the last two are
// 16-bit words (up to 65535).
const char* const kLogicFields[] = {"input", "output", "action", "condition", "threshold", "reserved"};

// {"hex": "D6D0CEC4"}: the bytes of a text row that is no plain text.
std::optional<QByteArray> HexValue(const QJsonValue& v)
{
    const QJsonObject o = v.toObject();
    const QJsonValue hex = o.value(QStringLiteral("hex"));
    if (!v.isObject() || o.size() != 1 || !hex.isString())
        return std::nullopt;
    const QString digits = hex.toString();
    if (digits.size() % 2 != 0)
        return std::nullopt;
    // QByteArray::fromHex skips characters that are not hex digits instead of failing, so each one
    // is checked here first; otherwise "D6-D0-" would quietly become two bytes.
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return std::nullopt;
    }
    return QByteArray::fromHex(digits.toLatin1());
}

// Returns the error text, empty on success, as ParseReport and ParseLogic do. Row names are not
// checked against the grid here, so a setting this version does not know becomes a row like the
// others.
QString ParseSettings(const QJsonValue& v, QList<TConfigRow>& rows)
{
    if (!v.isObject())
        return CoreText(TCoreText::CfgSettingsNotObject);
    const QJsonObject o = v.toObject();
    // An empty list matches none of the accepted forms and ends in the last branch, so a row that
    // gets through has at least one value or has `bytes` set.
    for (auto it = o.begin(); it != o.end(); ++it) {
        TConfigRow row{it.key(), {}, std::nullopt};
        if (it->isString()) {
            row.values.append(it->toString());
        } else if (it->isArray() && !it->toArray().isEmpty()) {
            for (const QJsonValue& e : it->toArray()) {
                if (!e.isString())
                    return CoreText(TCoreText::CfgSettingNotText).arg(it.key());
                row.values.append(e.toString());
            }
        } else if (it->isObject()) {
            row.bytes = HexValue(*it);
            if (!row.bytes)
                return CoreText(TCoreText::CfgSettingBadHex).arg(it.key());
        } else {
            return CoreText(TCoreText::CfgSettingNoText).arg(it.key());
        }
        rows.append(row);
    }
    return {};
}

QString ParseReport(const QJsonValue& v, QMap<quint16, QList<quint16>>& report)
{
    if (!v.isObject())
        return CoreText(TCoreText::CfgReportNotObject);
    const QJsonObject o = v.toObject();
    // JSON keys are text, so the register number is read back from decimal digits: {"100": [1, 2]}
    // stores the words 1 and 2 under first register 100. An entry holds one to four words.
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        const uint reg = it.key().toUInt(&ok);
        if (!ok || reg > 0xFFFF)
            return CoreText(TCoreText::CfgReportBadRegister).arg(it.key());
        const QJsonArray words = it->toArray();
        if (!it->isArray() || words.isEmpty() || words.size() > 4)
            return CoreText(TCoreText::CfgReportBadList).arg(reg);
        QList<quint16> list;
        for (const QJsonValue& w : words) {
            const auto n = WholeIn(w, 0, 0xFFFF);
            if (!n)
                return CoreText(TCoreText::CfgReportBadWord).arg(reg);
            list.append(quint16(*n));
        }
        report.insert(quint16(reg), list);
    }
    return {};
}

QString ParseLogic(const QJsonValue& v, QList<LogicCodec::TLogicCmd>& logic)
{
    const QJsonArray rows = v.toArray();
    if (!v.isArray() || rows.size() != LogicCodec::RowCount)
        return CoreText(TCoreText::CfgLogicCount).arg(LogicCodec::RowCount);
    // Each entry names its row; an entry without "row" is the row of its place.
    std::vector<std::optional<LogicCodec::TLogicCmd>> byRow(LogicCodec::RowCount);
    // `i` counts places from 0, while `number` counts rows from 1, as the file does; hence the -1
    // at each access to byRow.
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject r = rows[i].toObject();
        int number = i + 1;
        if (r.contains(QStringLiteral("row"))) {
            const auto n = WholeIn(r.value(QStringLiteral("row")), 1, LogicCodec::RowCount);
            if (!n)
                return CoreText(TCoreText::CfgLogicBadRow).arg(i + 1).arg(LogicCodec::RowCount);
            number = *n;
        }
        // Explicit and implied numbers share one check: if the first entry says "row": 2 and the
        // second names no row, both mean row 2 and the file is refused.
        if (byRow[number - 1])
            return CoreText(TCoreText::CfgLogicRowTwice).arg(number);
        int f[6] = {};
        for (int k = 0; k < 6; ++k) {
            const int hi = k < 4 ? 0xFF : 0xFFFF;
            const auto n = WholeIn(r.value(QLatin1String(kLogicFields[k])), 0, hi);
            if (!n)
                return CoreText(TCoreText::CfgLogicBadField).arg(number).arg(QLatin1String(kLogicFields[k])).arg(hi);
            f[k] = *n;
        }
        // The casts lose nothing, since WholeIn has already held each value to the limit of its
        // field.
        byRow[number - 1] =
            LogicCodec::TLogicCmd{quint8(f[0]), quint8(f[1]), quint8(f[2]), quint8(f[3]), quint16(f[4]), quint16(f[5])};
    }
    for (const auto& cmd : byRow)
        logic.append(*cmd); // eight entries, eight distinct rows: every row is there
    return {};
}

// The JSON reader keeps the last of two equal keys in one object; a file that says
// two things of one setting is refused instead. `json` has been parsed without an
// error already: only its structure is followed here, with a stack of its own.
class TDuplicateKeys {
public:
    // Only a reference is kept, so the bytes must outlive this object. The read position is not
    // reset either: one object serves one Find call.
    explicit TDuplicateKeys(const QByteArray& json) : FJson(json) {}

    // The first key given twice in one object, with the object's place; nothing
    // when every key is given once.
    std::optional<std::pair<QString, QString>> Find()
    {
        // One level per open object or array. For {"logic": [{"row": 1, "row": 2}]} the levels get
        // the places "", "logic" and "logic[0]", and the result is the key "row" with the place
        // "logic[0]".
        std::vector<TLevel> stack;
        QString pending; // the place of the next value
        while (FPos < FJson.size()) {
            const char c = FJson[FPos];
            if (c == '{' || c == '[') {
                // The place is worked out before the push, while the top of the stack is still the
                // parent of the level being opened.
                stack.push_back({c == '{', {}, Place(stack, pending), true, 0});
                ++FPos;
            } else if (c == '}' || c == ']') {
                if (!stack.empty())
                    stack.pop_back();
                ++FPos;
            } else if (c == '"') {
                // String values are read through String() too, not just keys; this moves past the
                // whole text, so a brace or comma inside quotes is not taken for structure.
                const QString text = String();
                if (!stack.empty() && stack.back().object && stack.back().expectKey) {
                    TLevel& top = stack.back();
                    if (top.keys.contains(text))
                        return std::pair{text, top.place};
                    top.keys.insert(text);
                    // From here to the next comma a string in this object is a value; without
                    // this, {"a": "a"} would be reported as a repeated key.
                    top.expectKey = false;
                    pending = text;
                }
            } else if (c == ',') {
                if (!stack.empty()) {
                    // After a comma an object expects a key again and an array does not. The index
                    // gives array elements their number in Place and is not used for objects.
                    stack.back().expectKey = stack.back().object;
                    ++stack.back().index;
                }
                ++FPos;
            } else {
                ++FPos; // blanks, ':', numbers and literals
            }
        }
        return std::nullopt;
    }

private:
    struct TLevel {
        bool object;
        QSet<QString> keys;
        QString place;
        bool expectKey;
        int index;
    };

    static QString Place(const std::vector<TLevel>& stack, const QString& key)
    {
        if (stack.empty())
            return QString();
        const TLevel& top = stack.back();
        // An array element is named by the array's own place plus its index, so only keys inside
        // objects still need the parent's place and a dot in front.
        const QString here = top.object ? key : QStringLiteral("%1[%2]").arg(top.place).arg(top.index);
        return top.object && !top.place.isEmpty() ? top.place + QLatin1Char('.') + here : here;
    }

    // The text of the string at FPos (its opening quote), escapes decoded.
    QString String()
    {
        QString out;
        // `start` marks the beginning of the run not yet copied. Runs are decoded as whole pieces
        // of UTF-8, which works because neither a quote nor a backslash byte can occur inside a
        // multi-byte character.
        qsizetype start = ++FPos;
        while (FPos < FJson.size() && FJson[FPos] != '"') {
            if (FJson[FPos] != '\\') {
                ++FPos;
                continue;
            }
            out += QString::fromUtf8(FJson.mid(start, FPos - start));
            const char e = FPos + 1 < FJson.size() ? FJson[FPos + 1] : '\0';
            FPos += 2;
            switch (e) {
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'u': {
                bool ok = false;
                const ushort unit = FJson.mid(FPos, 4).toUShort(&ok, 16);
                out += QChar(ok ? unit : ushort(0xFFFD));
                FPos += 4;
                break;
            }
            default: out += QLatin1Char(e); break; // \" \\ \/
            }
            start = FPos;
        }
        // An escape cut off by the end of the data can carry FPos past it; qMin keeps the length
        // of the last run within the bytes.
        out += QString::fromUtf8(FJson.mid(start, qMin(FPos, FJson.size()) - start));
        ++FPos; // the closing quote
        return out;
    }

    const QByteArray& FJson;
    qsizetype FPos = 0;
};

ConfigFile::TParsed Refuse(const QString& why)
{
    return {std::nullopt, why};
}

} // namespace

// The pointer leads into `rows` and holds only as long as that list is not changed. With equal
// names the first row wins; null means there is none.
const TConfigRow* TConfigData::Row(const QString& name) const
{
    for (const TConfigRow& r : rows)
        if (r.name == name)
            return &r;
    return nullptr;
}

namespace ConfigFile {

TParsed Parse(const QByteArray& bytes)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError)
        return Refuse(CoreText(TCoreText::CfgNotJson).arg(pe.errorString()).arg(pe.offset));
    if (!doc.isObject())
        return Refuse(CoreText(TCoreText::CfgNoObject));
    // The scanner follows structure and reports no syntax errors, so it has to come after the
    // successful parse above.
    if (const auto twice = TDuplicateKeys(bytes).Find())
        return Refuse(twice->second.isEmpty() ? CoreText(TCoreText::CfgKeyTwice).arg(twice->first)
                                              : CoreText(TCoreText::CfgKeyTwiceIn).arg(twice->first, twice->second));
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != kFormatName)
        return Refuse(CoreText(TCoreText::CfgNotConfigFile).arg(kFormatName));
    // The upper limit lies far above FormatVersion on purpose of the next check: version 2 passes
    // here and is refused as newer, while 0 or 1.5 is refused as no version at all.
    const auto version = WholeIn(o.value(QStringLiteral("formatVersion")), 1, 1000000);
    if (!version)
        return Refuse(CoreText(TCoreText::CfgNoVersion));
    if (*version > FormatVersion)
        return Refuse(CoreText(TCoreText::CfgNewerVersion).arg(*version).arg(FormatVersion));

    TConfigData d;
    d.original = o;
    const auto model = WholeIn(o.value(QStringLiteral("model")), ModelCatalog::FirstModel, ModelCatalog::LastModel);
    if (!model)
        return Refuse(CoreText(TCoreText::CfgNoModel).arg(ModelCatalog::FirstModel).arg(ModelCatalog::LastModel));
    d.model = *model;
    d.modelName = o.value(QStringLiteral("modelName")).toString();
    // The flags may be left out, and then keep their defaults; once the key is there, both lists
    // must be complete.
    if (o.contains(QStringLiteral("channelFlags"))) {
        const QJsonObject f = o.value(QStringLiteral("channelFlags")).toObject();
        if (!ReadFlags(f.value(QStringLiteral("current")), d.flags.eletric) ||
            !ReadFlags(f.value(QStringLiteral("voltage")), d.flags.voltage))
            return Refuse(CoreText(TCoreText::CfgBadFlags));
    }
    d.toolVersion = o.value(QStringLiteral("tool")).toString();
    d.savedAt = QDateTime::fromString(o.value(QStringLiteral("savedAt")).toString(), Qt::ISODate);
    const QJsonObject source = o.value(QStringLiteral("source")).toObject();
    // The source is for reference only, so a missing or odd address becomes 0 instead of refusing
    // the file.
    d.sourceAddress = WholeIn(source.value(QStringLiteral("address")), 0, 255).value_or(0);
    d.sourceIp = source.value(QStringLiteral("ip")).toString();
    d.sourceMac = source.value(QStringLiteral("mac")).toString();

    // Settings are required: a missing key is no object and is refused. Report and logic may be
    // absent and then stay empty, and each is parsed only while no error has been found.
    QString error = ParseSettings(o.value(QStringLiteral("settings")), d.rows);
    if (error.isEmpty() && o.contains(QStringLiteral("report")))
        error = ParseReport(o.value(QStringLiteral("report")), d.report);
    if (error.isEmpty() && o.contains(QStringLiteral("logic")))
        error = ParseLogic(o.value(QStringLiteral("logic")), d.logic);
    if (!error.isEmpty())
        return Refuse(error);
    return {d, QString()};
}

QByteArray Serialize(const TConfigData& d)
{
    // Starting from the object last read keeps unknown keys. The price is that every known key
    // must be overwritten or removed below, or its old value would be saved again.
    QJsonObject o = d.original;
    o[QStringLiteral("format")] = kFormatName;
    o[QStringLiteral("formatVersion")] = FormatVersion;
    o[QStringLiteral("model")] = d.model;
    o[QStringLiteral("modelName")] = d.modelName;
    o[QStringLiteral("channelFlags")] = QJsonObject{{QStringLiteral("current"), FlagArray(d.flags.eletric)},
                                                    {QStringLiteral("voltage"), FlagArray(d.flags.voltage)}};
    o[QStringLiteral("tool")] = d.toolVersion;
    o[QStringLiteral("savedAt")] = d.savedAt.toUTC().toString(Qt::ISODate);

    QJsonObject source = d.original.value(QStringLiteral("source")).toObject();
    source[QStringLiteral("address")] = d.sourceAddress;
    for (const auto& [key, value] :
         {std::pair{QStringLiteral("ip"), d.sourceIp}, std::pair{QStringLiteral("mac"), d.sourceMac}}) {
        // An empty value removes the key, so the IP or MAC of an earlier source does not linger
        // beside the new address.
        if (value.isEmpty())
            source.remove(key);
        else
            source[key] = value;
    }
    o[QStringLiteral("source")] = source;

    // Rows this version does not know stay; the known ones are written afresh.
    QJsonObject settings = d.original.value(QStringLiteral("settings")).toObject();
    // All known rows go first, not just those about to be written, so a grid row absent from
    // d.rows disappears instead of keeping its old value.
    for (const TGridRowDef& def : GridCatalog::Rows())
        settings.remove(QLatin1String(def.name));
    // The three forms mirror ParseSettings: bytes as a hex object, a single value as a plain
    // string, otherwise a list. A row needs bytes or at least one value, since an empty list is
    // refused on reading.
    for (const TConfigRow& r : d.rows)
        settings[r.name] = r.bytes                ? QJsonValue(QJsonObject{{QStringLiteral("hex"), HexForm(*r.bytes)}})
                           : r.values.size() == 1 ? QJsonValue(r.values[0])
                                                  : QJsonValue(QJsonArray::fromStringList(r.values));
    o[QStringLiteral("settings")] = settings;

    // No report means no key: leaving it alone would bring back the one from `original`. The logic
    // below is treated alike.
    if (d.report.isEmpty()) {
        o.remove(QStringLiteral("report"));
    } else {
        QJsonObject report;
        for (auto it = d.report.begin(); it != d.report.end(); ++it) {
            QJsonArray words;
            for (quint16 w : *it)
                words.append(int(w));
            report[QString::number(it.key())] = words;
        }
        o[QStringLiteral("report")] = report;
    }
    if (d.logic.isEmpty()) {
        o.remove(QStringLiteral("logic"));
    } else {
        QJsonArray logic;
        for (int i = 0; i < d.logic.size(); ++i) {
            const LogicCodec::TLogicCmd& c = d.logic[i];
            const int f[6] = {c.input, c.output, c.action, c.condition, c.threshold, c.reserved};
            // The row number is written with each entry, so reading does not depend on the order
            // of the list. ParseLogic accepts only a full set of RowCount rows, so `logic` must be
            // empty or complete.
            QJsonObject row{{QStringLiteral("row"), i + 1}};
            for (int k = 0; k < 6; ++k)
                row[QLatin1String(kLogicFields[k])] = f[k];
            logic.append(row);
        }
        o[QStringLiteral("logic")] = logic;
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<QByteArray> TextBytesOf(const QByteArray& registerBytes)
{
    QByteArray b = registerBytes;
    // Registers pad a short text with zeros. 41 42 00 00 becomes 41 42, which is the plain text
    // "AB" and returns nothing; D6 D0 00 00 becomes D6 D0, which is no UTF-8 and is returned as
    // those two bytes.
    while (!b.isEmpty() && b.back() == '\0')
        b.chop(1);
    if (!b.contains('\0')) {
        // Stateless makes a character cut off at the end count as an error instead of being held
        // back for a next call. Comparing the text encoded again catches whatever decodes without
        // an error but would not give the same bytes back.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(b);
        if (!decoder.hasError() && text.toUtf8() == b)
            return std::nullopt;
    }
    return b;
}

QString HexForm(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

TParsed Load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Refuse(CoreText(TCoreText::CfgCannotRead).arg(path, f.errorString()));
    if (f.size() > kMaxFileBytes)
        return Refuse(CoreText(TCoreText::CfgTooLarge).arg(path));
    // The read is bounded as well, so the limit also holds if the file grows after its size was
    // checked.
    return Parse(f.read(kMaxFileBytes));
}

bool Save(const QString& path, const TConfigData& data, QString& error)
{
    TConfigData out = data;
    // Data just read from a module has no `original`, so the unknown keys come from the file about
    // to be replaced. If that file cannot be parsed, its error is ignored and the new content
    // replaces it entirely.
    if (out.original.isEmpty() && QFile::exists(path)) {
        const TParsed old = Load(path);
        if (old.data)
            out.original = old.data->original;
    }
    // The old file stays in place until commit() succeeds; on the early returns QSaveFile drops
    // its temporary file.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        error = CoreText(TCoreText::CfgCannotWrite).arg(path, f.errorString());
        return false;
    }
    // The file may carry the module's passwords: for its owner's eyes only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = Serialize(out);
    // A short write counts as a failure too, and then commit() is not reached, so a truncated
    // configuration does not replace the old one.
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        error = CoreText(TCoreText::CfgCannotWrite).arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace ConfigFile
