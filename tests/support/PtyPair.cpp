/*
 * Gives tests serial lines made of pseudo-terminals. TPtyPair opens both ends non-blocking, so its
 * Write and Read loop over short poll steps until they are done or their deadline passes. TPtyLink
 * runs a thread that copies bytes between the masters of two pairs until a byte arrives on its
 * stop pipe.
 */
#include "PtyPair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

TPtyPair::TPtyPair()
{
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FMaster < 0)
        return;
    char name[128] = {};
    if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0 || ptsname_r(FMaster, name, sizeof name) != 0) {
        // Resetting the descriptor makes IsOpen() false and keeps the destructor from closing it a
        // second time.
        close(FMaster);
        FMaster = -1;
        return;
    }
    FSlavePath = QString::fromLocal8Bit(name);
    FSlave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FSlave < 0)
        return;
    // Raw line: no echo back to the master, no line editing, no byte translation.
    termios tio{};
    if (tcgetattr(FSlave, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(FSlave, TCSANOW, &tio);
    }
}

TPtyPair::~TPtyPair()
{
    if (FSlave >= 0)
        close(FSlave);
    if (FMaster >= 0)
        close(FMaster);
}

bool TPtyPair::Write(const QByteArray& bytes)
{
    const QDeadlineTimer deadline(5000);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // The kernel may take only part of the bytes; the next round continues at `done`. When its
        // queue is full the call fails with EAGAIN and the loop waits up to 10 ms for room.
        const ssize_t n = ::write(FMaster, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        pollfd p{FMaster, POLLOUT, 0};
        poll(&p, 1, 10);
    }
    return true;
}

QByteArray TPtyPair::Read(int count, int timeoutMs)
{
    QByteArray out;
    const QDeadlineTimer deadline(timeoutMs);
    while (out.size() < count) {
        // Run in every round, since a port living on this thread sends nothing unless its events
        // are processed. The short poll below keeps the rounds frequent.
        QCoreApplication::processEvents();
        char buf[4096];
        const ssize_t n = ::read(FMaster, buf, sizeof buf);
        if (n > 0) {
            // Whatever is waiting is taken whole, so the result can be longer than `count`: asked
            // for 8 with 12 waiting, it returns 12. After a timeout it is shorter.
            out.append(buf, n);
            continue;
        }
        if (deadline.hasExpired())
            break;
        pollfd p{FMaster, POLLIN, 0};
        poll(&p, 1, 5);
    }
    return out;
}

TPtyLink::TPtyLink()
{
    if (!FA.IsOpen() || !FB.IsOpen() || pipe(FStop) != 0) {
        // Marks the link as not open; no thread is started then, and the destructor has nothing to
        // join or close.
        FStop[0] = FStop[1] = -1;
        return;
    }
    FThread = std::thread([this] { Relay(); });
}

TPtyLink::~TPtyLink()
{
    // The byte wakes the poll in Relay, which has no timeout. The join comes before the members
    // are destroyed, so the masters stay open as long as the thread uses them.
    if (FThread.joinable()) {
        const char quit = 'q';
        [[maybe_unused]] const ssize_t n = write(FStop[1], &quit, 1);
        FThread.join();
    }
    for (int fd : FStop)
        if (fd >= 0)
            close(fd);
}

void TPtyLink::Relay()
{
    const int a = FA.MasterFd();
    const int b = FB.MasterFd();
    for (;;) {
        pollfd p[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {FStop[0], POLLIN, 0}};
        if (poll(p, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[2].revents)
            return;
        // A side that can only fail would turn this loop into a busy spin.
        for (int i = 0; i < 2; ++i)
            if ((p[i].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p[i].revents & POLLIN))
                return;
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & POLLIN))
                continue;
            char buf[4096];
            const ssize_t n = read(p[i].fd, buf, sizeof buf);
            const int to = i == 0 ? b : a;
            // Writes the whole chunk before the next read, so bytes keep their order. A read that
            // returned nothing or failed skips the loop.
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = write(to, buf + done, size_t(n - done));
                if (w > 0)
                    done += w;
                else if (w < 0 && errno != EAGAIN && errno != EINTR)
                    break;
                else {
                    pollfd o{to, POLLOUT, 0};
                    poll(&o, 1, 10);
                }
            }
        }
    }
}
