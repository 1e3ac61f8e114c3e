#pragma once
#include <QObject>
#include <memory>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the event loop. The handler only
// writes the signal's number into a socket pair that a QSocketNotifier watches: the
// one descriptor a signal handler can reach has to live outside any object. One
// instance per process (the program's).
class TGwSignals : public QObject {
    Q_OBJECT
public:
    explicit TGwSignals(QObject* parent = nullptr);
    ~TGwSignals() override;
    bool IsValid() const { return FNotifier != nullptr; }

Q_SIGNALS:
    void Stop(int signalNumber);

private:
    void OnReadable();
    std::unique_ptr<QSocketNotifier> FNotifier;
};
