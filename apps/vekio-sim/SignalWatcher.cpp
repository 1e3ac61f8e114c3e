/*
 * Carries signals from the handler to the event loop through one process-wide socket pair, so only
 * one watcher may exist at a time.
 */
#include "SignalWatcher.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gPipe[2] = {-1, -1};

void OnSignal(int number)
{
    // The handler can interrupt code about to read errno, so write must not change it.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

TSignalWatcher::TSignalWatcher(QObject* parent) : QObject(parent)
{
    // On failure no handler is installed and IsValid stays false.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gPipe) != 0)
        return;
    ::fcntl(gPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
        ::sigaction(s, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    FNotifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TSignalWatcher::OnReadable);
}

TSignalWatcher::~TSignalWatcher()
{
    // Default handling returns before the descriptors close, so OnSignal cannot write to a closed
    // one; the notifier goes before its descriptor too.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
        ::signal(s, SIG_DFL);
    FNotifier.reset();
    for (int& fd : gPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TSignalWatcher::OnReadable()
{
    char byte = 0;
    // One byte is one signal; bytes left over activate the notifier again.
    if (::read(gPipe[0], &byte, 1) != 1)
        return;
    if (int(byte) == SIGUSR1)
        Q_EMIT Reload();
    else
        Q_EMIT Stop(int(byte));
}
