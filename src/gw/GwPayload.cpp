/*
 * Turns a command payload into an optional id and a value, held as one text or a list of texts.
 * Parse checks the size, then the encoding, then the first character after blanks: a brace means a
 * JSON object, anything else plain text. Every refusal returns at once with `error` set, so a
 * caller must look at that before the other fields, which may be partly filled.
 */
#include "GwPayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <cmath>

namespace {

bool HasControl(const QString& s)
{
    // Tab and line breaks count as control characters too.
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// A JSON scalar as the text a plain payload would have carried.
std::optional<QString> ScalarText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    // Fifteen digits keep 0.1 as "0.1" and 19200 as "19200"; from 1e15 on, the text takes exponent
    // form, so a long numeric id should be sent as a string.
    if (v.isDouble() && std::isfinite(v.toDouble()))
        return QString::number(v.toDouble(), 'g', 15);
    return std::nullopt;
}

} // namespace

namespace GwPayload {

std::optional<bool> OnOff(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("on") || t == QLatin1String("1") || t == QLatin1String("true"))
        return true;
    if (t == QLatin1String("off") || t == QLatin1String("0") || t == QLatin1String("false"))
        return false;
    return std::nullopt;
}

TGwPayload Parse(const QByteArray& payload, int maxBytes)
{
    TGwPayload p;
    if (payload.size() > maxBytes) {
        p.error = QStringLiteral("payload of %1 bytes, more than %2").arg(payload.size()).arg(maxBytes);
        return p;
    }
    // Stateless makes a character cut off at the end an error instead of keeping it for a next
    // call. The decoding happens on conversion to QString, so hasError() must be asked afterwards.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(payload);
    if (utf8.hasError() || text.contains(QChar(0))) {
        p.error = QStringLiteral("payload is not UTF-8 text");
        return p;
    }
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{'))) {
        // Checked after trimming: "on" with a final newline passes, a newline between two words
        // does not.
        if (HasControl(trimmed)) {
            p.error = QStringLiteral("payload holds a control character");
            return p;
        }
        p.hasValue = !trimmed.isEmpty();
        p.text = trimmed;
        return p;
    }
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject()) {
        p.error = QStringLiteral("payload is malformed JSON");
        return p;
    }
    const QJsonObject o = doc.object();
    if (o.contains(QLatin1String("id"))) {
        const QJsonValue id = o.value(QLatin1String("id"));
        // A boolean id is refused here, because ScalarText would turn true into "on".
        const auto t = id.isBool() ? std::nullopt : ScalarText(id);
        if (!t || t->isEmpty() || t->size() > MaxIdLength || HasControl(*t)) {
            p.error = QStringLiteral("payload id should be a text of 1..%1 characters or a number").arg(MaxIdLength);
            return p;
        }
        p.id = *t;
    }
    // The id is already stored, so a refusal from here on still carries it.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key() != QLatin1String("id") && it.key() != QLatin1String("value")) {
            p.error = QStringLiteral("payload key \"%1\" is unknown (id, value)").arg(it.key().left(32));
            return p;
        }
    // A missing value is no error: {"id": 7} gives id "7" with hasValue false.
    if (!o.contains(QLatin1String("value")))
        return p;
    const QJsonValue v = o.value(QLatin1String("value"));
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        if (a.isEmpty() || a.size() > MaxListEntries) {
            p.error = QStringLiteral("payload value list should have 1..%1 entries").arg(MaxListEntries);
            return p;
        }
        for (const QJsonValue& e : a) {
            // Unlike a single value, where true becomes "on", a list entry may not be a boolean.
            const auto t = e.isBool() ? std::nullopt : ScalarText(e);
            if (!t || HasControl(*t)) {
                p.error = QStringLiteral("payload value list holds something that is no text or number");
                return p;
            }
            p.list << *t;
        }
        p.isList = true;
        p.hasValue = true;
        return p;
    }
    const auto t = ScalarText(v);
    if (!t || HasControl(*t)) {
        p.error = QStringLiteral("payload value should be a text, a number, true/false or a list");
        return p;
    }
    p.text = *t;
    p.hasValue = true;
    return p;
}

} // namespace GwPayload
