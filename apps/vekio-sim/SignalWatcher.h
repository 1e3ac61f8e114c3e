#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <memory>

// Turns SIGINT, SIGTERM and SIGHUP (and SIGUSR1) into a Qt signal on the event loop: the handler
// only writes the signal number into a socket pair, whose other end a
// QSocketNotifier watches.
class TSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit TSignalWatcher(QObject* parent = nullptr);
    ~TSignalWatcher() override;
    bool IsValid() const { return FNotifier != nullptr; }

Q_SIGNALS:
    void Stop(int signalNumber);
    // SIGUSR1: a power cycle with Reload held.
    void Reload();

private:
    void OnReadable();
    std::unique_ptr<QSocketNotifier> FNotifier;
};
