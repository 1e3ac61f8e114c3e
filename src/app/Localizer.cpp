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
    QFile f(FFileName);
    if (FFileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    LoadFromBytes(f.readAll());
    return true;
}

void TLocalizer::LoadFromBytes(const QByteArray& bytes)
{
    LoadFromData(LanguageFile::Parse(bytes));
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
    return FActiveIndex != old;
}

void TLocalizer::ClampActive()
{
    if (FActiveIndex < -1)
        FActiveIndex = -1;
    if (FActiveIndex >= FData.Languages.size())
        FActiveIndex = int(FData.Languages.size()) - 1;
}

const TrLanguage* TLocalizer::ActiveLanguage() const
{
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
