/*
 * Holds the parsed translation file and the index of the active language, and moves the data
 * between disk, memory and the string registry. Each way of loading replaces the whole data and
 * then clamps the index, so the index fits the new list. Translate hands the active language, or
 * nullptr for English, to the registry.
 */
#include "Localizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "ResourceStrings.h"

// The resource lives in this static library; nothing else references it.
static void InitDefaultLanguageResource()
{
    Q_INIT_RESOURCE(DefaultLanguage);
}

QByteArray DefaultLanguageFile()
{
    InitDefaultLanguageResource();
    QFile f(QStringLiteral(":/vekio/DefaultLanguage.ini"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TLocalizer::Activate()
{
    // Cleared first, so that a missing or unreadable file is not taken for a refused one.
    FRefused = false;
    QFile f(FFileName);
    if (FFileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    // One byte past the bound tells a file that is too large, whatever its size says.
    const QByteArray bytes = f.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize) {
        FRefused = true;
        return false;
    }
    // Parsed into a local value, so a file with too many languages leaves the current data
    // untouched.
    TrLanguageFileData data = LanguageFile::Parse(bytes);
    if (data.Languages.size() > MaxLanguages) {
        FRefused = true;
        return false;
    }
    FData = std::move(data);
    ClampActive();
    return true;
}

void TLocalizer::LoadFromBytes(const QByteArray& bytes)
{
    FData = LanguageFile::Parse(bytes);
    ClampActive();
}

void TLocalizer::LoadFromData(const TrLanguageFileData& data)
{
    FData = data;
    ClampActive();
}

bool TLocalizer::SaveToFile(const QString& fileName) const
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    QSaveFile f(fileName);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so an early
    // return keeps the old file whole.
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = LanguageFile::Serialize(FData);
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

bool TLocalizer::SetActiveIndex(int index)
{
    const int old = FActiveIndex;
    FActiveIndex = index;
    ClampActive();
    // Compared after clamping: with three languages and index 2 active, asking for 5 ends at 2
    // again and returns false.
    return FActiveIndex != old;
}

void TLocalizer::ClampActive()
{
    if (FActiveIndex < -1)
        FActiveIndex = -1;
    // With an empty list this gives -1, which means English.
    if (FActiveIndex >= FData.Languages.size())
        FActiveIndex = int(FData.Languages.size()) - 1;
}

const TrLanguage* TLocalizer::ActiveLanguage() const
{
    // Checked again here because the non-const Languages() lets a caller shrink the list without a
    // clamp.
    return FActiveIndex >= 0 && FActiveIndex < FData.Languages.size() ? &FData.Languages[FActiveIndex] : nullptr;
}

TrLanguage* TLocalizer::ActiveLanguage()
{
    return FActiveIndex >= 0 && FActiveIndex < FData.Languages.size() ? &FData.Languages[FActiveIndex] : nullptr;
}

void TLocalizer::Translate(TResourceStrings& strings) const
{
    strings.Retranslate(ActiveLanguage());
}
