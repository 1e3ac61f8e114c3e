#include "EchoingAdapter.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Writes all of `n` bytes to a non-blocking descriptor, waiting for room a few
// milliseconds at a time (bounded: a side that takes nothing for a second is given up).
bool WriteAll(int fd, const char* data, ssize_t n)
{
    for (ssize_t done = 0, waits = 0; done < n;) {
        const ssize_t w = ::write(fd, data + done, size_t(n - done));
        if (w > 0) {
            done += w;
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (++waits > 100)
            return false;
        pollfd o{fd, POLLOUT, 0};
        ::poll(&o, 1, 10);
    }
    return true;
}

} // namespace

TEchoingAdapter::TEchoingAdapter(const QString& modulePath)
{
    if (!FLine.IsOpen() || ::pipe(FStop) != 0)
        return;
    if (!modulePath.isEmpty()) {
        FModule = ::open(modulePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (FModule < 0)
            return;
        termios tio{};
        if (tcgetattr(FModule, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(FModule, TCSANOW, &tio);
        }
    }
    FOk = true;
    FThread = std::thread([this] { Relay(); });
}

TEchoingAdapter::~TEchoingAdapter()
{
    if (FThread.joinable()) {
        const char quit = 'q';
        [[maybe_unused]] const ssize_t n = ::write(FStop[1], &quit, 1);
        FThread.join();
    }
    for (int fd : {FStop[0], FStop[1], FModule})
        if (fd >= 0)
            ::close(fd);
}

void TEchoingAdapter::Relay()
{
    const int line = FLine.MasterFd();
    for (;;) {
        pollfd p[3] = {{FStop[0], POLLIN, 0}, {line, POLLIN, 0}, {FModule, POLLIN, 0}};
        const nfds_t n = FModule >= 0 ? 3 : 2;
        if (::poll(p, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[0].revents)
            return;
        // A side that can only fail would turn this loop into a busy spin.
        for (nfds_t i = 1; i < n; ++i)
            if ((p[i].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p[i].revents & POLLIN))
                return;
        char buf[4096];
        if (p[1].revents & POLLIN) {
            const ssize_t got = ::read(line, buf, sizeof buf);
            if (got > 0) {
                FWritten += got;
                // The transceiver hears itself first; the module gets the bytes after.
                WriteAll(line, buf, got);
                if (FModule >= 0)
                    WriteAll(FModule, buf, got);
            }
        }
        if (n == 3 && (p[2].revents & POLLIN)) {
            const ssize_t got = ::read(FModule, buf, sizeof buf);
            if (got > 0) {
                FAnswered += got;
                WriteAll(line, buf, got);
            }
        }
    }
}
