/*
 * Prepares a QProcess before its start(): the modifier runs in the forked child, just before the
 * program replaces it.
 */
#include "GwChild.h"

#include <csignal>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <unistd.h>

void TieToTest(QProcess& process)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl took effect, no signal would come; a changed parent pid
        // shows that.
        if (getppid() != parent)
            _exit(127);
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    });
}
