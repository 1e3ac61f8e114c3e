#pragma once
#include <QString>
#include <QtGlobal>

class TIniFile;

// Option settings: sections [AT], [Device], [Cloud], [Select], [NET] of Cfg.ini. The AT
// timing values are held here; the device address, model, channel flags, TCP port and
// send pause live in the process-wide values G(), and the stream switch in ShowStream.
class TIniOpt {
public:
    qint32 ATUartSendIntervalMs() const { return FATUartSendIntervalMs; }
    qint32 ATUdpSendIntervalMs() const { return FATUdpSendIntervalMs; }
    qint32 ATMaxReSendNum() const { return FATMaxReSendNum; }
    bool ATWaitModuleRespond() const { return FATWaitModuleRespond; }
    bool ATShowStream() const { return FATShowStream; }
    void SetATUartSendIntervalMs(qint32 v) { FATUartSendIntervalMs = v; }
    void SetATUdpSendIntervalMs(qint32 v) { FATUdpSendIntervalMs = v; }
    void SetATMaxReSendNum(qint32 v) { FATMaxReSendNum = v; }
    void SetATWaitModuleRespond(bool v) { FATWaitModuleRespond = v; }
    void SetATShowStream(bool v) { FATShowStream = v; }

    // [Cloud] "UserName": carried from load to save; nothing else reads it.
    QString UserName;

    void LoadSettings(const TIniFile* Ini);
    // Writes every key but "WaitModuleRespond", which is only ever read.
    void SaveSettings(TIniFile* Ini) const;
    void LoadFromFile(const QString& FileName);
    bool SaveToFile(const QString& FileName) const;

private:
    qint32 FATUartSendIntervalMs = 1200;
    qint32 FATUdpSendIntervalMs = 1000;
    qint32 FATMaxReSendNum = 3;
    bool FATWaitModuleRespond = true;
    bool FATShowStream = true;
};
