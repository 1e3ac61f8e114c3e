/*
 * Keeps a window's named values in a map and copies them from and to one section of an INI file.
 * The list of property names given at construction filters both directions, so a value set under
 * another name stays in memory only.
 */
#include "PropStore.h"

#include <QFileInfo>

#include "IniFile.h"

TPropStore::TPropStore(const QString& fileName, const QStringList& properties)
    : FFileName(fileName), FProperties(properties)
{
}

QStringList TPropStore::MainWindowProperties()
{
    return {
        QStringLiteral("cxGroupBoxLog.Width"),     QStringLiteral("dxBarComboBaud.Text"),
        QStringLiteral("dxBarComboByteSize.Text"), QStringLiteral("dxBarComboCommName.Text"),
        QStringLiteral("dxBarComboFC.Text"),       QStringLiteral("dxBarComboParity.Text"),
        QStringLiteral("dxBarComboStopBits.Text"), QStringLiteral("TimerSend.Interval"),
        QStringLiteral("tmrRefresh.Interval"),
    };
}

bool TPropStore::Restore()
{
    TIniFile ini;
    // A missing file counts as success, as on a first run; only a file that exists but fails to
    // load gives false.
    if (!ini.Load(FFileName))
        return !QFileInfo::exists(FFileName);
    const QString section = QString::fromLatin1(StorageName);
    // A property the file lacks keeps the value it already has, if any.
    for (const QString& p : FProperties)
        if (ini.ValueExists(section, p))
            FValues.insert(p, ini.ReadString(section, p, QString()));
    return true;
}

bool TPropStore::Store() const
{
    if (!FActive)
        return false;
    TIniFile ini;
    // Loaded first so that the values are merged into the present contents and the other sections
    // survive the save.
    ini.Load(FFileName);
    const QString section = QString::fromLatin1(StorageName);
    for (const QString& p : FProperties)
        if (FValues.contains(p))
            ini.WriteString(section, p, FValues.value(p));
    return ini.Save(FFileName);
}

QString TPropStore::Value(const QString& property, const QString& def) const
{
    return FValues.value(property, def);
}

void TPropStore::SetValue(const QString& property, const QString& value)
{
    FValues.insert(property, value);
}
