#include "LanguageFile.h"

#include <QStringDecoder>

#include "LocaleIds.h"
#include "platform/CodePage.h"

namespace LanguageFile {

namespace {

const QString Crlf = QStringLiteral("\r\n");

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView TrimBytes(QByteArrayView s)
{
    while (!s.isEmpty() && IsSpace(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && IsSpace(s.back()))
        s.chop(1);
    return s;
}

QString TrimText(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.mid(b, e - b);
}

// Replaces `from` (ASCII, letter case ignored) by what make() returns for the match.
template <typename Make> QString ReplaceNoCase(const QString& in, QStringView from, Make make)
{
    QString out;
    out.reserve(in.size());
    qsizetype i = 0;
    while (i < in.size()) {
        const qsizetype at = in.indexOf(from, i, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += QStringView(in).mid(i, at - i);
        out += make(QStringView(in).mid(at, from.size()));
        i = at + from.size();
    }
    out += QStringView(in).mid(i);
    return out;
}

// Sections of a file that is decoded already (UTF-16) or line by line (code pages).
struct TrSection {
    QString Name;
    QList<QString> Lines;
};

TrLanguageFileData Build(const QList<TrSection>& sections)
{
    TrLanguageFileData data;
    for (const TrSection& s : sections) {
        const bool custom = s.Name.compare(QLatin1String(CustomSection), Qt::CaseInsensitive) == 0;
        bool isNumber = false;
        const qint32 id = s.Name.toInt(&isNumber);
        // Sections that are neither a locale id nor the custom defaults carry nothing of ours.
        if (!custom && !isNumber)
            continue;
        TrLanguage lang;
        lang.LocaleId = id;
        lang.DisplayName = LanguageDisplayName(id);
        for (const QString& line : s.Lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                continue;
            const QString key = TrimText(line.left(eq));
            if (key.isEmpty() || key.startsWith(u';'))
                continue;
            const QString value = DecodeValue(TrimText(line.mid(eq + 1)));
            if (custom) {
                bool seen = false;
                for (const auto& kv : data.CustomDefaults)
                    seen = seen || kv.first.compare(key, Qt::CaseInsensitive) == 0;
                if (!seen)
                    data.CustomDefaults.append({key, value});
            } else {
                lang.Translations.emplace(key, value); // the first of duplicate keys holds
            }
        }
        if (!custom)
            data.Languages.append(lang);
    }
    return data;
}

QList<TrSection> SplitText(const QString& text)
{
    QList<TrSection> sections;
    TrSection current;
    bool inSection = false;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString t = TrimText(line);
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            if (inSection)
                sections.append(current);
            current = TrSection{TrimText(t.mid(1, t.size() - 2)), {}};
            inSection = true;
        } else if (inSection) {
            current.Lines.append(line);
        }
    }
    if (inSection)
        sections.append(current);
    return sections;
}

// An ANSI file: headers are ASCII, each section's lines are in its locale's code page.
// Sections without a locale take the code page of the file's first language section.
QList<TrSection> SplitCodePages(QByteArrayView bytes)
{
    struct TrRaw {
        QString Name;
        QList<QByteArrayView> Lines;
    };
    QList<TrRaw> raws;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArrayView t = TrimBytes(line);
        if (t.startsWith('[') && t.endsWith(']')) {
            raws.append(TrRaw{TrimText(QString::fromLatin1(t.sliced(1, t.size() - 2))), {}});
        } else if (!raws.isEmpty()) {
            raws.last().Lines.append(line);
        }
    }
    int fileCodePage = 0;
    for (const TrRaw& r : raws) {
        bool isNumber = false;
        const int cp = AnsiCodePage(r.Name.toInt(&isNumber));
        if (isNumber && cp && IsCodePageSupported(cp)) {
            fileCodePage = cp;
            break;
        }
    }
    QList<TrSection> sections;
    for (const TrRaw& r : raws) {
        bool isNumber = false;
        const qint32 id = r.Name.toInt(&isNumber);
        int cp = isNumber ? AnsiCodePage(id) : 0;
        if (!cp || !IsCodePageSupported(cp))
            cp = fileCodePage;
        TrSection s{r.Name, {}};
        for (QByteArrayView line : r.Lines) {
            if (cp) {
                s.Lines.append(DecodeCodePage(line, cp));
            } else {
                // Nothing tells the code page: UTF-8 when it is valid, else Windows-1252.
                QStringDecoder utf8(QStringConverter::Utf8);
                const QString text = utf8(line);
                s.Lines.append(utf8.hasError() ? DecodeCodePage(line, 1252) : text);
            }
        }
        sections.append(s);
    }
    return sections;
}

QString Text(const TrLanguageFileData& data)
{
    QString out;
    for (const TrLanguage& lang : data.Languages) {
        out += u'[' + QString::number(lang.LocaleId) + u']' + Crlf;
        for (const auto& [key, value] : lang.Translations)
            out += key + u'=' + EncodeValue(value) + Crlf;
        out += Crlf;
    }
    out += u'[' + QLatin1String(CustomSection) + u']' + Crlf;
    for (const auto& [key, value] : data.CustomDefaults)
        out += key + u'=' + EncodeValue(value) + Crlf;
    return out;
}

} // namespace

QString DecodeValue(const QString& stored)
{
    if (stored.size() <= 2)
        return {};
    const QString inner = stored.mid(1, stored.size() - 2);
    const QString lines = ReplaceNoCase(inner, u" \\n", [](QStringView) { return Crlf; });
    // Keep the letter of "\\N" as it was.
    return ReplaceNoCase(lines, u"\\\\n", [](QStringView m) { return m.mid(1).toString(); });
}

QString EncodeValue(const QString& text)
{
    // Every kind of line break becomes CR LF first: a bare one would split the line.
    QString t = text;
    t.replace(Crlf, QStringLiteral("\n")).replace(u'\r', u'\n');
    t = ReplaceNoCase(t, u"\\n", [](QStringView m) { return u'\\' + m.toString(); });
    t.replace(u'\n', QStringLiteral(" \\n"));
    return u'"' + t + u'"';
}

TrLanguageFileData Parse(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringConverter::Utf16LE);
        return Build(SplitText(dec(QByteArrayView(bytes).sliced(2))));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        // Big-endian UTF-16, as some editors save "Unicode" text; read the same way.
        QStringDecoder dec(QStringConverter::Utf16BE);
        return Build(SplitText(dec(QByteArrayView(bytes).sliced(2))));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // Not written by us, but what a Linux text editor saves.
        QStringDecoder dec(QStringConverter::Utf8);
        return Build(SplitText(dec(QByteArrayView(bytes).sliced(3))));
    }
    return Build(SplitCodePages(bytes));
}

QByteArray Serialize(const TrLanguageFileData& data)
{
    const QString text = Text(data);
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    return out;
}

QByteArray SerializeCodePage(const TrLanguageFileData& data, int codePage, bool* ok)
{
    return EncodeCodePage(Text(data), codePage, ok);
}

} // namespace LanguageFile
