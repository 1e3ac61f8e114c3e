#pragma once
#include "PtyPair.h"

#include <QString>
#include <atomic>
#include <thread>

// A two-wire RS485 adapter that hears its own transmission: every byte the program
// under test writes comes back to it at once, before anything the line answers.
// With a module line (a path such as vekio-sim's pseudo-terminal) the bytes also go
// there and what it answers comes back; without one nobody answers.
class TEchoingAdapter {
public:
    explicit TEchoingAdapter(const QString& modulePath = QString());
    ~TEchoingAdapter();
    TEchoingAdapter(const TEchoingAdapter&) = delete;
    TEchoingAdapter& operator=(const TEchoingAdapter&) = delete;

    bool IsOpen() const { return FOk; }
    // The serial device to open.
    QString Path() const { return FLine.SlavePath(); }
    // Bytes the program wrote (each of them echoed) and bytes the module answered.
    qint64 Written() const { return FWritten; }
    qint64 Answered() const { return FAnswered; }

private:
    void Relay();

    TPtyPair FLine;
    int FModule = -1;
    int FStop[2] = {-1, -1};
    bool FOk = false;
    std::atomic<qint64> FWritten{0};
    std::atomic<qint64> FAnswered{0};
    std::thread FThread;
};
