/*
 * Turns text into lists and back, and checks the number and address texts found in them. The
 * splitters walk the text with one index that is compared with the length before each read, so
 * cut-off input ends the last item instead of overrunning. SplitSearchAnswer undoes the quoting
 * JoinCommaText adds, while SplitDelimited leaves quotes in the items. IsDottedIpv4 builds on
 * SplitDelimited and IsIntegerText.
 */
#include "discovery/CommaText.h"

#include <limits>

namespace {

// NUL is not a blank: SplitDelimited stops at it instead of skipping it.
bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

QStringList SplitDelimited(const QString& text, QChar delimiter)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && IsBlank(text[p]))
        ++p;
    while (p < n && text[p].unicode() != 0) {
        const qsizetype start = p;
        while (p < n && text[p].unicode() > 32 && text[p] != delimiter)
            ++p;
        items << text.mid(start, p - start);
        while (p < n && IsBlank(text[p]))
            ++p;
        // Only one delimiter is stepped over per pass, so the empty item in "a,,b" comes from the
        // next pass, which starts on the second comma. "a," gets its empty item below, but "a, "
        // does not, because a blank follows the comma.
        if (p < n && text[p] == delimiter) {
            if (p + 1 >= n || text[p + 1].unicode() == 0)
                items << QString(); // a delimiter at the very end leaves an empty last item
            do
                ++p;
            while (p < n && IsBlank(text[p]));
        }
    }
    return items;
}

QString JoinCommaText(const QStringList& items)
{
    QStringList out;
    out.reserve(items.size());
    for (const QString& item : items) {
        if (item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"'))) {
            QString quoted = item;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            out << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            out << item;
        }
    }
    return out.join(QLatin1Char(','));
}

QStringList SplitSearchAnswer(const QString& text)
{
    QStringList fields;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // Each pass adds one field, even an empty one: empty text gives one field and "a," gives two.
    for (;;) {
        QString field;
        if (p < n && text[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text[p] == QLatin1Char('"')) {
                    if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p; // the closing quote
                    break;
                }
                field += text[p++];
            }
        }
        // Whatever follows a quoted part up to the next comma belongs to the field too.
        while (p < n && text[p] != QLatin1Char(','))
            field += text[p++];
        fields << field;
        if (p >= n)
            break;
        ++p; // the comma
    }
    return fields;
}

bool IsIntegerText(const QString& text, int* value)
{
    qsizetype p = 0;
    bool negative = false;
    if (p < text.size() && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-'))) {
        negative = text[p] == QLatin1Char('-');
        ++p;
    }
    if (p >= text.size())
        return false;
    qint64 v = 0;
    for (; p < text.size(); ++p) {
        const char16_t c = text[p].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        // Stopping here keeps a long digit run from overflowing the 64-bit sum. 2147483648 is let
        // through because it is valid after a minus; the range check below refuses it without one.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return false;
    if (value)
        *value = int(v);
    return true;
}

bool IsDottedIpv4(const QString& text)
{
    const QStringList parts = SplitDelimited(text, QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        int v = 0;
        // The sign is tested on the text because -0 reads as 0 and would pass the range.
        if (!IsIntegerText(part, &v) || v < 0 || v > 255 || part.startsWith(QLatin1Char('+')) ||
            part.startsWith(QLatin1Char('-')))
            return false;
    }
    return true;
}
