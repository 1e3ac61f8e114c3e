#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <limits>

#include "platform/CodePage.h"

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

// Values that would not read back as written (outer blanks, outer quotes) are quoted;
// reading strips one pair of outer quotes. Line breaks cannot live in a line and would
// let a value inject keys, so they become blanks.
QString EncodeValue(QString value)
{
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    const bool outerBlank = !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool quoted = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
    if (outerBlank || quoted)
        return u'"' + value + u'"';
    return value;
}

QString DecodeValue(const QString& raw)
{
    QString v = TrimBlanks(raw);
    if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"')
        return v.mid(1, v.size() - 2);
    return v;
}

// UTF-16 may carry a half of a surrogate pair, which no UTF-8 file can hold: it is read
// as the replacement character, so that what is read is also what a save writes.
QString WithoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QString DecodeFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringConverter::Utf16LE);
        return WithoutLoneSurrogates(dec(QByteArrayView(bytes).sliced(2)));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringConverter::Utf16BE);
        return WithoutLoneSurrogates(dec(QByteArrayView(bytes).sliced(2)));
    }
    QByteArrayView body(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(body);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: an ANSI file written by an older version.
    return DecodeCodePage(body, 1252);
}

} // namespace

bool TIniFile::ParseInteger(const QString& text, qint32* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    qint64 v = 0;
    QStringView digits(t);
    bool negative = false;
    if (digits.front() == u'-' || digits.front() == u'+') {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.startsWith(u"0x", Qt::CaseInsensitive) || digits.startsWith(u'$')) {
        // Hexadecimal is a 32-bit pattern: 0xFFFFFFFF is -1.
        const QStringView hex = digits.mid(digits.front() == u'$' ? 1 : 2);
        if (hex.isEmpty() || hex.size() > 8)
            return false;
        const quint32 bits = hex.toUInt(&ok, 16);
        if (!ok)
            return false;
        v = qint32(bits);
        if (negative)
            v = -v;
    } else {
        if (digits.isEmpty() || !digits.front().isDigit())
            return false;
        v = digits.toLongLong(&ok, 10);
        if (!ok)
            return false;
        if (negative)
            v = -v;
    }
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    *value = qint32(v);
    return true;
}

bool TIniFile::Load(const QString& path)
{
    FSections.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    ParseBytes(f.readAll());
    return true;
}

void TIniFile::ParseBytes(const QByteArray& bytes)
{
    Parse(DecodeFile(bytes));
}

bool TIniFile::Save(const QString& path) const
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Text().toUtf8();
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

void TIniFile::Parse(const QString& text)
{
    FSections.clear();
    FSections.append(TrSection{});
    // Byte-order marks left at the start (a file saved with one mark too many) are no
    // content: kept, they would hide the first header and turn into one after a save.
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QChar::ByteOrderMark)
        ++start;
    const QStringList lines = QStringView(text).sliced(start).toString().split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // CR CR LF is one line end too (a file converted to CR LF twice); a CR left at
        // the end would hide a section header and come back as one after a save.
        while (line.endsWith(u'\r'))
            line.chop(1);
        // The final line break leaves an empty last piece that is no line of the file.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QString trimmed = TrimBlanks(line);
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            TrSection s;
            s.Name = TrimBlanks(QStringView(trimmed).mid(1, trimmed.size() - 2));
            s.HasHeader = true;
            FSections.append(s);
            continue;
        }
        TrLine l;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
            l.Key = TrimBlanks(QStringView(line).left(eq));
            if (!l.Key.isEmpty()) {
                l.IsKey = true;
                l.Text = line.mid(eq + 1);
                FSections.last().Lines.append(l);
                continue;
            }
        }
        l.Text = line;
        FSections.last().Lines.append(l);
    }
    if (FSections.first().Lines.isEmpty())
        FSections.removeFirst();
}

QString TIniFile::Text() const
{
    QString out;
    for (const TrSection& s : FSections) {
        if (s.HasHeader)
            out += u'[' + s.Name + QStringLiteral("]\n");
        for (const TrLine& l : s.Lines)
            out += (l.IsKey ? l.Key + u'=' + l.Text : l.Text) + u'\n';
    }
    return out;
}

const TIniFile::TrSection* TIniFile::FindSection(const QString& name) const
{
    for (const TrSection& s : FSections)
        if (s.HasHeader && s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

TIniFile::TrSection* TIniFile::FindSection(const QString& name)
{
    return const_cast<TrSection*>(std::as_const(*this).FindSection(name));
}

const TIniFile::TrLine* TIniFile::FindKey(const TrSection& s, const QString& key)
{
    for (const TrLine& l : s.Lines)
        if (l.IsKey && l.Key.compare(key, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const TrSection* s = FindSection(section);
    const TrLine* l = s ? FindKey(*s, key) : nullptr;
    return l ? DecodeValue(l->Text) : def;
}

qint32 TIniFile::ReadInteger(const QString& section, const QString& key, qint32 def) const
{
    qint32 v = 0;
    return ParseInteger(ReadString(section, key, QString()), &v) ? v : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TrSection* s = FindSection(section);
    if (!s) {
        // Keep a blank line between the old contents and a new section.
        if (!FSections.isEmpty()) {
            QList<TrLine>& last = FSections.last().Lines;
            if (last.isEmpty() || last.last().IsKey || !TrimBlanks(last.last().Text).isEmpty())
                last.append(TrLine{});
        }
        TrSection fresh;
        fresh.Name = section;
        fresh.HasHeader = true;
        FSections.append(fresh);
        s = &FSections.last();
    }
    for (TrLine& l : s->Lines) {
        if (l.IsKey && l.Key.compare(key, Qt::CaseInsensitive) == 0) {
            l.Text = EncodeValue(value);
            return;
        }
    }
    // New keys go after the section's last key, before its trailing blank lines.
    qsizetype at = s->Lines.size();
    while (at > 0 && !s->Lines[at - 1].IsKey && TrimBlanks(s->Lines[at - 1].Text).isEmpty())
        --at;
    TrLine l;
    l.IsKey = true;
    l.Key = key;
    l.Text = EncodeValue(value);
    s->Lines.insert(at, l);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    const TrSection* s = FindSection(section);
    return s && FindKey(*s, key);
}

bool TIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

QStringList TIniFile::Sections() const
{
    QStringList names;
    for (const TrSection& s : FSections)
        if (s.HasHeader)
            names << s.Name;
    return names;
}

QStringList TIniFile::Keys(const QString& section) const
{
    QStringList keys;
    if (const TrSection* s = FindSection(section))
        for (const TrLine& l : s->Lines)
            if (l.IsKey)
                keys << l.Key;
    return keys;
}

void TIniFile::EraseSection(const QString& section)
{
    for (qsizetype i = 0; i < FSections.size(); ++i) {
        if (FSections[i].HasHeader && FSections[i].Name.compare(section, Qt::CaseInsensitive) == 0) {
            FSections.removeAt(i);
            return;
        }
    }
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    TrSection* s = FindSection(section);
    if (!s)
        return;
    for (qsizetype i = 0; i < s->Lines.size(); ++i) {
        if (s->Lines[i].IsKey && s->Lines[i].Key.compare(key, Qt::CaseInsensitive) == 0) {
            s->Lines.removeAt(i);
            return;
        }
    }
}
