#pragma once

class IGwModuleFactory;
class QCoreApplication;

// The program vekio-gw around a module factory: options, --check, the log on
// stderr, the gateway until SIGTERM, SIGINT or SIGHUP. Exit status 0 after a clean
// stop or a file that checks, 2 for a usage error or a file with errors, 3 when the
// gateway cannot start (metrics port, TLS set-up, a module that cannot be made).
int RunGatewayProgram(QCoreApplication& app, IGwModuleFactory& factory);
