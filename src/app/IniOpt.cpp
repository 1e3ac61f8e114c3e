/*
 * Loads and saves the option settings, which are split between this object and the process-wide
 * values from G(). Loading therefore changes program state beyond the object, and saving writes
 * what G() and ShowStream hold at that moment. SaveToFile merges the result into the file's
 * present contents.
 */
#include "IniOpt.h"

#include "IniFile.h"
#include "link/ProcessValues.h"
#include "log/RichEditCtrl.h"

namespace {
const QString AT = QStringLiteral("AT");
const QString Device = QStringLiteral("Device");
const QString Cloud = QStringLiteral("Cloud");
const QString Select = QStringLiteral("Select");
const QString NET = QStringLiteral("NET");

// Channel keys end in their plain number: "IsVoltage" and 3 give "IsVoltage3".
QString Numbered(const char* name, int n)
{
    return QString::fromLatin1(name) + QString::number(n);
}
} // namespace

void TIniOpt::LoadSettings(const TIniFile* Ini)
{
    if (!Ini)
        return;
    TProcessValues& g = G();
    FATUartSendIntervalMs = Ini->ReadInteger(AT, QStringLiteral("ATUartSendIntervalMs"), 1200);
    FATUdpSendIntervalMs = Ini->ReadInteger(AT, QStringLiteral("ATUdpSendIntervalMs"), 1000);
    FATMaxReSendNum = Ini->ReadInteger(AT, QStringLiteral("ATMaxReSendNum"), 3);
    FATWaitModuleRespond = Ini->ReadBool(AT, QStringLiteral("WaitModuleRespond"), true);
    // The log's stream switch itself starts on at every run.
    FATShowStream = Ini->ReadBool(AT, QStringLiteral("ShowStream"), true);
    // 16-bit values keep the low 16 bits of whatever the file holds.
    g.GDelaySend = quint16(Ini->ReadInteger(AT, QStringLiteral("DelaySend"), 10));
    g.GDevId = Ini->ReadInteger(Device, QStringLiteral("DevId"), 0);
    // Channels count from 1. A file without these keys turns all four IsEletric flags off and all
    // four IsVoltage flags on.
    for (int n = 1; n <= 4; ++n) {
        g.SetEletric(n, Ini->ReadBool(Device, Numbered("IsEletric", n), false));
        g.SetVoltage(n, Ini->ReadBool(Device, Numbered("IsVoltage", n), true));
    }
    UserName = Ini->ReadString(Cloud, QStringLiteral("UserName"), QString());
    g.GSelectType = Ini->ReadInteger(Select, QStringLiteral("SelectType"), 0);
    // Cut to 16 bits as well: 70000 in the file gives port 4464, and -1 gives 65535.
    g.GNetPort = quint16(Ini->ReadInteger(NET, QStringLiteral("NETPort"), 28899));
}

void TIniOpt::SaveSettings(TIniFile* Ini) const
{
    if (!Ini)
        return;
    const TProcessValues& g = G();
    Ini->WriteInteger(AT, QStringLiteral("ATUartSendIntervalMs"), FATUartSendIntervalMs);
    Ini->WriteInteger(AT, QStringLiteral("ATUdpSendIntervalMs"), FATUdpSendIntervalMs);
    Ini->WriteInteger(AT, QStringLiteral("ATMaxReSendNum"), FATMaxReSendNum);
    // Takes the live switch, not FATShowStream, so what LoadSettings read or SetATShowStream set
    // does not reach the file from here.
    Ini->WriteBool(AT, QStringLiteral("ShowStream"), ShowStream);
    Ini->WriteInteger(AT, QStringLiteral("DelaySend"), g.GDelaySend);
    Ini->WriteInteger(Device, QStringLiteral("DevId"), g.GDevId);
    // Missing keys are appended, so two loops keep a new file's IsEletric keys together, ahead of
    // the IsVoltage keys.
    for (int n = 1; n <= 4; ++n)
        Ini->WriteBool(Device, Numbered("IsEletric", n), g.IsEletric(n));
    for (int n = 1; n <= 4; ++n)
        Ini->WriteBool(Device, Numbered("IsVoltage", n), g.IsVoltage(n));
    Ini->WriteString(Cloud, QStringLiteral("UserName"), UserName);
    Ini->WriteInteger(Select, QStringLiteral("SelectType"), g.GSelectType);
    Ini->WriteInteger(NET, QStringLiteral("NETPort"), g.GNetPort);
}

void TIniOpt::LoadFromFile(const QString& FileName)
{
    TIniFile ini;
    ini.Load(FileName); // a missing file reads as defaults
    LoadSettings(&ini);
}

bool TIniOpt::SaveToFile(const QString& FileName) const
{
    TIniFile ini;
    // Has to precede the write: "WaitModuleRespond", which SaveSettings leaves out, survives in
    // the file only through this read.
    ini.Load(FileName);
    SaveSettings(&ini);
    return ini.Save(FileName);
}
