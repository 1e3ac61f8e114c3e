/*
 * Walks a JSON text once, in the constructor, and notes the byte offset where each key and value
 * starts. Value() calls itself for nested values and, with String() and SkipBlanks(), moves the
 * shared position FPos forward; each expects it at the start of its token and leaves it just
 * behind. Of() and At() turn a noted offset into a line and column only when asked.
 */
#include "GwJsonPlaces.h"

#include <QJsonArray>
#include <QJsonDocument>

// The walk's result is not needed: on malformed text it stops, and the places noted before that
// point can still be looked up.
TGwJsonPlaces::TGwJsonPlaces(const QByteArray& text) : FText(text)
{
    SkipBlanks();
    Value(QString(), 0);
}

QString TGwJsonPlaces::Member(const QString& parent, const QString& key)
{
    return parent.isEmpty() ? key : parent + QLatin1Char('.') + key;
}

QString TGwJsonPlaces::Element(const QString& parent, int index)
{
    return parent + QStringLiteral("[%1]").arg(index);
}

TGwJsonPlaces::TPlace TGwJsonPlaces::Of(const QString& path, bool key) const
{
    const auto& map = key ? FKeys : FValues;
    const auto it = map.find(path);
    return it == map.end() ? TPlace{} : At(*it);
}

TGwJsonPlaces::TPlace TGwJsonPlaces::At(qsizetype offset) const
{
    TPlace p{1, 1};
    const qsizetype end = qBound<qsizetype>(0, offset, FText.size());
    for (qsizetype i = 0; i < end; ++i) {
        const char c = FText[i];
        if (c == '\n') {
            ++p.line;
            p.column = 1;
        } else if ((quint8(c) & 0xC0) != 0x80) { // count characters, not UTF-8 continuation bytes
            ++p.column;
        }
    }
    return p;
}

void TGwJsonPlaces::SkipBlanks()
{
    while (FPos < FText.size() &&
           (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\n' || FText[FPos] == '\r'))
        ++FPos;
}

bool TGwJsonPlaces::String(QString* out)
{
    if (FPos >= FText.size() || FText[FPos] != '"')
        return false;
    const qsizetype start = ++FPos;
    bool escaped = false;
    while (FPos < FText.size()) {
        const char c = FText[FPos++];
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '"') {
            if (out) {
                // The text is valid JSON: let the JSON reader undo the escapes.
                const QByteArray raw = '[' + FText.mid(start - 1, FPos - start + 1) + ']';
                // The brackets are there because the reader wants an array or object at the top.
                // `start` is behind the opening quote and FPos behind the closing one, so the
                // slice above holds both quotes.
                const auto doc = QJsonDocument::fromJson(raw);
                *out = doc.array().isEmpty() ? QString() : doc.array().first().toString();
            }
            return true;
        }
    }
    return false;
}

bool TGwJsonPlaces::Value(const QString& path, int depth)
{
    if (FPos >= FText.size())
        return false;
    // Below the limit the walk goes on without noting places, because FPos must still reach the
    // end of the nested value for its later siblings to be found.
    const bool record = depth < MaxDepth;
    if (record)
        FValues.insert(path, FPos);
    const char c = FText[FPos];
    if (c == '{' || c == '[') {
        const bool object = c == '{';
        const char close = object ? '}' : ']';
        ++FPos;
        SkipBlanks();
        // An empty container ends here, as the loop below expects at least one member or element.
        if (FPos < FText.size() && FText[FPos] == close) {
            ++FPos;
            return true;
        }
        for (int index = 0; FPos < FText.size(); ++index) {
            QString child;
            if (object) {
                const qsizetype keyAt = FPos;
                QString key;
                if (!String(record ? &key : nullptr))
                    return false;
                child = Member(path, key);
                // A repeated key overwrites the earlier offset, so the path then leads to its last
                // occurrence.
                if (record)
                    FKeys.insert(child, keyAt);
                SkipBlanks();
                if (FPos >= FText.size() || FText[FPos] != ':')
                    return false;
                ++FPos;
                SkipBlanks();
            } else if (record) {
                child = Element(path, index);
            }
            if (!Value(child, depth + 1))
                return false;
            SkipBlanks();
            if (FPos >= FText.size())
                return false;
            if (FText[FPos] == close) {
                ++FPos;
                return true;
            }
            if (FText[FPos] != ',')
                return false;
            ++FPos;
            SkipBlanks();
        }
        return false;
    }
    if (c == '"')
        return String(nullptr);
    // A number, true, false or null: up to the next delimiter.
    while (FPos < FText.size() && !QByteArrayView(",]} \t\r\n").contains(FText[FPos]))
        ++FPos;
    return true;
}
