#pragma once
#include <QProcess>

// A program a test starts dies with the test: SIGKILL from the kernel when the
// thread that started it ends, however it ends, and the test's descriptors are not
// passed on (a child holding ctest's pipes would keep it waiting).
void TieToTest(QProcess& process);
