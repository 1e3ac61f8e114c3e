#pragma once
#include <QString>

// A pseudo-terminal pair created by the simulator: the master side is ours, the
// slave side (/dev/pts/N) is the serial port the tool opens. The slave is set to raw
// mode, and we keep a descriptor of it open so that the master never reports a
// hang-up while no tool has the port open.
class TSimPty {
public:
    TSimPty() = default;
    ~TSimPty() { Close(); }
    TSimPty(const TSimPty&) = delete;
    TSimPty& operator=(const TSimPty&) = delete;

    bool Open(QString* error);
    void Close();
    bool IsOpen() const { return FMaster >= 0; }

    int MasterFd() const { return FMaster; }
    QString SlavePath() const { return FSlavePath; }

private:
    int FMaster = -1;
    int FSlave = -1;
    QString FSlavePath;
};

// True when `path` is a pseudo-terminal slave that exists, that is, whose master some
// process holds open.
bool SimPtyInUse(const QString& path);
// A process (not this one) that holds `path` open, found through /proc; 0 when none
// can be seen.
qint64 SimPtyHolder(const QString& path);
