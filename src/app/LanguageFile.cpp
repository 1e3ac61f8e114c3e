#include "LanguageFile.h"

#include <QStringDecoder>

#include <optional>
#include <set>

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

// Takes the file section by section as its lines come, so that nothing but the result
// grows with the file: no list of lines or sections is kept on the way, and a key is
// looked up once in the keys seen so far.
class TBuilder {
public:
    void Begin(const QString& name)
    {
        End();
        const bool custom = name.compare(QLatin1String(CustomSection), Qt::CaseInsensitive) == 0;
        bool isNumber = false;
        const qint32 id = name.toInt(&isNumber);
        // Sections that are neither a locale id nor the custom defaults carry nothing of ours.
        FKind = custom ? skCustom : isNumber ? skLanguage : skNone;
        if (FKind == skLanguage) {
            FLang.LocaleId = id;
            FLang.DisplayName = LanguageDisplayName(id);
        }
    }
    // Whether the lines of the current section are read at all.
    bool Wants() const { return FKind != skNone; }
    void Line(QStringView line)
    {
        if (FKind == skNone)
            return;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            return;
        const QString key = TrimText(line.left(eq).toString());
        if (key.isEmpty() || key.startsWith(u';'))
            return;
        const QString value = DecodeValue(TrimText(line.mid(eq + 1).toString()));
        if (FKind == skCustom) {
            if (FCustomSeen.insert(key).second)
                FData.CustomDefaults.append({key, value});
        } else {
            FLang.Translations.emplace(key, value); // the first of duplicate keys holds
        }
    }
    TrLanguageFileData Finish()
    {
        End();
        return std::move(FData);
    }

private:
    enum TKind { skNone, skLanguage, skCustom };

    void End()
    {
        if (FKind == skLanguage)
            FData.Languages.append(std::move(FLang));
        FLang = TrLanguage();
        FKind = skNone;
    }

    TKind FKind = skNone;
    TrLanguage FLang;
    std::set<QString, TCaseLess> FCustomSeen;
    TrLanguageFileData FData;
};

// The name of a section header line ("[name]", blanks around allowed), or nothing.
std::optional<QString> HeaderName(const QString& trimmed)
{
    if (trimmed.size() >= 2 && trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
        return TrimText(trimmed.mid(1, trimmed.size() - 2));
    return std::nullopt;
}

// A file decoded already (UTF-16, UTF-8).
TrLanguageFileData ParseText(const QString& text)
{
    TBuilder builder;
    bool inSection = false;
    // Byte-order marks left at the start (one mark too many) would hide the first header.
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos) == QChar::ByteOrderMark)
        ++pos;
    while (pos <= text.size()) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).sliced(pos, end - pos);
        pos = end + 1;
        // CR CR LF is one line end too: a file converted to CR LF twice keeps its headers.
        while (line.endsWith(u'\r'))
            line.chop(1);
        if (const auto name = HeaderName(TrimText(line.toString()))) {
            builder.Begin(*name);
            inSection = true;
        } else if (inSection) {
            builder.Line(line);
        }
    }
    return builder.Finish();
}

// The lines of a byte file, CR LF or LF, in order.
template <typename Each> void ForEachLine(QByteArrayView bytes, Each each)
{
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(pos, end - pos);
        pos = end + 1;
        while (line.endsWith('\r'))
            line.chop(1);
        each(line);
    }
}

std::optional<QString> HeaderName(QByteArrayView line)
{
    const QByteArrayView t = TrimBytes(line);
    if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']'))
        return TrimText(QString::fromLatin1(t.sliced(1, t.size() - 2)));
    return std::nullopt;
}

// An ANSI file: headers are ASCII, each section's lines are in its locale's code page.
// Sections without a locale take the code page of the file's first language section.
TrLanguageFileData ParseCodePages(QByteArrayView bytes)
{
    int fileCodePage = 0;
    ForEachLine(bytes, [&](QByteArrayView line) {
        if (fileCodePage)
            return;
        if (const auto name = HeaderName(line)) {
            bool isNumber = false;
            const int cp = AnsiCodePage(name->toInt(&isNumber));
            if (isNumber && cp && IsCodePageSupported(cp))
                fileCodePage = cp;
        }
    });
    TBuilder builder;
    bool inSection = false;
    int cp = 0;
    ForEachLine(bytes, [&](QByteArrayView line) {
        if (const auto name = HeaderName(line)) {
            builder.Begin(*name);
            inSection = true;
            bool isNumber = false;
            const qint32 id = name->toInt(&isNumber);
            cp = isNumber ? AnsiCodePage(id) : 0;
            if (!cp || !IsCodePageSupported(cp))
                cp = fileCodePage;
            return;
        }
        if (!inSection || !builder.Wants())
            return;
        if (cp) {
            builder.Line(DecodeCodePage(line, cp));
            return;
        }
        // Nothing tells the code page: UTF-8 when it is valid, else Windows-1252.
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString text = utf8(line);
        builder.Line(utf8.hasError() ? DecodeCodePage(line, 1252) : text);
    });
    return builder.Finish();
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
        return ParseText(dec(QByteArrayView(bytes).sliced(2)));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        // Big-endian UTF-16, as some editors save "Unicode" text; read the same way.
        QStringDecoder dec(QStringConverter::Utf16BE);
        return ParseText(dec(QByteArrayView(bytes).sliced(2)));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // Not written by us, but what a Linux text editor saves.
        QStringDecoder dec(QStringConverter::Utf8);
        return ParseText(dec(QByteArrayView(bytes).sliced(3)));
    }
    return ParseCodePages(bytes);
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
