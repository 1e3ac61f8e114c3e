#include "CloseSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> Signals{SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; -1 while no instance is installed. Only the write end is touched by
// the handler.
volatile sig_atomic_t WriteFd = -1;
int ReadFd = -1;
std::array<struct sigaction, Signals.size()> Previous{};

void OnSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (WriteFd >= 0) {
        // A full pipe already holds a close request: nothing is lost by dropping this one.
        const ssize_t n = ::write(WriteFd, &byte, 1);
        static_cast<void>(n);
    }
    errno = saved;
}

} // namespace

TCloseSignals::TCloseSignals(QObject* parent) : QObject(parent)
{
    if (ReadFd >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    ReadFd = fds[0];
    WriteFd = fds[1];
    FNotifier = new QSocketNotifier(ReadFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TCloseSignals::ReadPipe);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls; the next signal of the kind takes the default.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < Signals.size(); ++i) {
        ::sigaction(Signals[i], nullptr, &Previous[i]);
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        if (Previous[i].sa_handler != SIG_IGN)
            ::sigaction(Signals[i], &action, nullptr);
    }
    FInstalled = true;
}

TCloseSignals::~TCloseSignals()
{
    if (!FInstalled)
        return;
    for (std::size_t i = 0; i < Signals.size(); ++i)
        ::sigaction(Signals[i], &Previous[i], nullptr);
    delete FNotifier;
    const int writeFd = WriteFd;
    WriteFd = -1;
    ::close(writeFd);
    ::close(ReadFd);
    ReadFd = -1;
}

void TCloseSignals::ReadPipe()
{
    std::array<unsigned char, 16> bytes{};
    for (;;) {
        const ssize_t n = ::read(ReadFd, bytes.data(), bytes.size());
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (FReceived != 0)
                continue; // the close is under way already
            FReceived = bytes[i];
            Q_EMIT CloseRequested(FReceived);
        }
    }
}
