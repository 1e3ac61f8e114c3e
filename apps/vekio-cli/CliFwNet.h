#pragma once
#include <QStringList>

// vekio-cli fw-net: the network upgrade of one or more modules, headless, through
// the one upgrade server (as several open upgrade dialogs would).
// `arguments` starts with the program and "fw-net". Returns the exit status.
int RunFwNet(const QStringList& arguments);
QString FwNetUsage();
