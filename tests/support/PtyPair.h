#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

// A pseudo-terminal pair in raw mode for serial-port tests: the code under test opens
// SlavePath() like any serial device; the test plays the other end of the line on
// the master. The helper keeps a slave descriptor of its own open, so the pair
// survives the port being closed and reopened. (Bytes written to the master reach
// the slave side a moment later, through the kernel; tests wait for what the code
// under test reports, never for the queues of the pair.)
class TPtyPair {
public:
    TPtyPair();
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    bool IsOpen() const { return FMaster >= 0 && FSlave >= 0; }
    QString SlavePath() const { return FSlavePath; }
    int MasterFd() const { return FMaster; }

    // Puts bytes on the line towards the slave side; false if they could not all be
    // written within a few seconds.
    bool Write(const QByteArray& bytes);
    // Reads what the slave side sent until `count` bytes have come or `timeoutMs`
    // has passed, running the Qt event loop meanwhile (the port writes from it).
    QByteArray Read(int count, int timeoutMs = 5000);

private:
    int FMaster = -1;
    int FSlave = -1;
    QString FSlavePath;
};

// Two pairs whose masters are joined by a relay thread: whatever is written to one
// slave comes out of the other, like two serial ports wired to each other.
class TPtyLink {
public:
    TPtyLink();
    ~TPtyLink();
    bool IsOpen() const { return FA.IsOpen() && FB.IsOpen() && FStop[1] >= 0; }
    QString PathA() const { return FA.SlavePath(); }
    QString PathB() const { return FB.SlavePath(); }

private:
    void Relay();

    TPtyPair FA;
    TPtyPair FB;
    int FStop[2] = {-1, -1};
    std::thread FThread;
};
