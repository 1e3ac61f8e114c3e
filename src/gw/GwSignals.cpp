/*
 * Brings process signals onto the Qt event loop through a socket pair. OnSignal writes the number
 * at one end in signal context, and OnReadable reads it at the other, where ordinary Qt code may
 * run. The pair belongs to the process, so a second object made while the first lives installs
 * nothing and stays invalid.
 */
#include "GwSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gSignalPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int number)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

TGwSignals::TGwSignals(QObject* parent) : QObject(parent)
{
    if (gSignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return;
    ::fcntl(gSignalPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
    // A broker that closes the socket mid-write must not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    FNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TGwSignals::OnReadable);
}

TGwSignals::~TGwSignals()
{
    if (!FNotifier)
        return;
    // The default actions return before the descriptors close, so OnSignal cannot write into a
    // closed or reused one.
    for (int s : kSignals)
        ::signal(s, SIG_DFL);
    FNotifier.reset();
    for (int& fd : gSignalPipe) {
        ::close(fd);
        fd = -1;
    }
}

void TGwSignals::OnReadable()
{
    char byte = 0;
    // One byte per wake-up: if more are waiting, the notifier fires again.
    if (::read(gSignalPipe[0], &byte, 1) == 1)
        Q_EMIT Stop(int(byte));
}
