// vekio-gw with fake modules behind the seam: the same options, checks, log,
// signal handling and gateway as the program, for tests that run it as a process.
#include "FakeGwModule.h"
#include "gw/GwProgram.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vekio-gw"));
    TFakeGwFactory factory;
    return RunGatewayProgram(app, factory);
}
