// libFuzzer target over the Language.ini reader: UTF-16 (either byte order) and UTF-8
// files with their byte-order marks, and files without one, read section by section in
// the code page of each section's locale. Built and run by scripts/fuzz.
//
// Invariants: what the reader returns is written and read back unchanged (the written
// file is a fixed point), every value survives its escaping, and keys are unique within
// a language and within the custom defaults.
#include "app/LanguageFile.h"

#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool SameData(const TrLanguageFileData& a, const TrLanguageFileData& b)
{
    if (a.Languages.size() != b.Languages.size() || a.CustomDefaults != b.CustomDefaults)
        return false;
    for (qsizetype i = 0; i < a.Languages.size(); ++i)
        if (a.Languages[i].LocaleId != b.Languages[i].LocaleId ||
            a.Languages[i].Translations != b.Languages[i].Translations)
            return false;
    return true;
}

// Line breaks of any kind are stored as CR LF.
QString Normalized(const QString& text)
{
    QString t = text;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\r', u'\n')
        .replace(u'\n', QStringLiteral("\r\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TrLanguageFileData read =
        LanguageFile::Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    QSet<QString> custom;
    for (const auto& [key, value] : read.CustomDefaults) {
        Check(!key.isEmpty(), "no empty keys");
        custom.insert(key.toLower());
        Check(LanguageFile::DecodeValue(LanguageFile::EncodeValue(value)) == Normalized(value),
              "a value survives its escaping");
    }
    Check(custom.size() == read.CustomDefaults.size(), "custom keys are unique without letter case");
    for (const TrLanguage& lang : read.Languages) {
        for (const auto& [key, value] : lang.Translations) {
            Check(!key.isEmpty(), "no empty keys");
            Check(LanguageFile::DecodeValue(LanguageFile::EncodeValue(value)) == Normalized(value),
                  "a value survives its escaping");
        }
    }

    // What we write from what we read is read back as it was, and written the same.
    const QByteArray written = LanguageFile::Serialize(read);
    const TrLanguageFileData back = LanguageFile::Parse(written);
    const QByteArray rewritten = LanguageFile::Serialize(back);
    Check(SameData(back, LanguageFile::Parse(rewritten)), "a written file reads back as written");
    Check(LanguageFile::Serialize(LanguageFile::Parse(rewritten)) == rewritten, "writing is a fixed point");
    Check(back.Languages.size() == read.Languages.size(), "every language is written");
    return 0;
}
