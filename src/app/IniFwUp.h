#pragma once
#include <QString>
#include <QtGlobal>

class TIniFile;

// Network firmware upgrade settings: section [FwUp] of Cfg.ini, the last values the
// upgrade dialog started with.
class TIniFwUp {
public:
    QString FwUpDevMac() const { return FFwUpDevMac; }
    QString FwUpDevIp() const { return FFwUpDevIp; }
    QString FwUpLoIp() const { return FFwUpLoIp; }
    QString FwUpPath() const { return FFwUpPath; }
    bool FwUpChkMac() const { return FFwUpChkMac; }
    // Largest firmware image the serial upgrade reads, in MiB (1..1024).
    static constexpr int DefaultMaxImageMiB = 16;
    int FwUpMaxImageMiB() const { return FFwUpMaxImageMiB; }
    void SetFwUpMaxImageMiB(int v) { FFwUpMaxImageMiB = qBound(1, v, 1024); }
    void SetFwUpDevMac(const QString& v) { FFwUpDevMac = v; }
    void SetFwUpDevIp(const QString& v) { FFwUpDevIp = v; }
    void SetFwUpLoIp(const QString& v) { FFwUpLoIp = v; }
    void SetFwUpPath(const QString& v) { FFwUpPath = v; }
    void SetFwUpChkMac(bool v) { FFwUpChkMac = v; }

    void LoadSettings(const TIniFile* Ini);
    void SaveSettings(TIniFile* Ini) const;
    void LoadFromFile(const QString& FileName);
    bool SaveToFile(const QString& FileName) const;

private:
    QString FFwUpDevMac;
    QString FFwUpDevIp;
    QString FFwUpLoIp;
    QString FFwUpPath;
    bool FFwUpChkMac = true;
    int FFwUpMaxImageMiB = DefaultMaxImageMiB;
};
