/*
 * Names the Qt application and sets its version before RunGatewayProgram takes over with the core
 * module factory; its result is the exit code.
 */
#include "CoreModuleFactory.h"
#include "gw/GwProgram.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vekio-gw"));
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(VEKIO_VERSION_MAJOR).arg(VEKIO_VERSION_MINOR).arg(VEKIO_VERSION_PATCH));
    TCoreModuleFactory factory;
    return RunGatewayProgram(app, factory);
}
