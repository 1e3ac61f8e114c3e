#pragma once
#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl+C or a closed terminal) into
// CloseRequested on the event loop, so that ending the program from outside takes the
// path of a normal close and the settings are written. The handler only writes the
// signal number to a pipe; everything else runs on the UI thread. A second signal of
// the same kind ends the program at once, for a close that hangs. A signal that was
// ignored when the program started (nohup, a background job) stays ignored.
// One instance at a time: a second one installs nothing.
class TCloseSignals : public QObject {
    Q_OBJECT
public:
    explicit TCloseSignals(QObject* parent = nullptr);
    // Puts back the handlers that were there before.
    ~TCloseSignals() override;

    bool IsInstalled() const { return FInstalled; }
    // The first signal received, 0 before any.
    int Received() const { return FReceived; }

Q_SIGNALS:
    void CloseRequested(int signalNumber);

private:
    void ReadPipe();

    QSocketNotifier* FNotifier = nullptr;
    bool FInstalled = false;
    int FReceived = 0;
};
