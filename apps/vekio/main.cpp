// VekIO, the configuration and monitoring tool for the I/O modules.
//
// Start-up order: the run-once block, the resource strings, the settings (option,
// system, firmware upgrade), the application object, the main window (which applies
// the language and counts the running copies; its first showing asks for the
// product model when none is stored), the message loop. At the end the windows go,
// then the settings are written, then the run-once block is released. SIGTERM, SIGINT
// and SIGHUP close the main window the same way.
#include "app/AppPaths.h"
#include "app/AppStartup.h"
#include "platform/CloseSignals.h"
#include "ui/FrmMain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleFactory>

namespace {
// The executable's directory, known before the application object exists.
QString ExecutableDir(const char* argv0)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self.isEmpty() ? QString::fromLocal8Bit(argv0) : self).absolutePath();
}

// A close asked from outside: modal dialogs give way first (each returns from its own
// loop as with Esc), then the main window closes as by its close button.
void CloseFromOutside(TFrmMain& window)
{
    for (int depth = 0; depth < 16; ++depth) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == &window || !modal->close())
            break;
    }
    window.close();
    QCoreApplication::quit();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("VekIO"));
    QCoreApplication::setApplicationName(QStringLiteral("VekIO"));
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const TAppPaths paths(ExecutableDir(argv[0]), fallback);
    QDir().mkpath(paths.DataDir());

    TAppStartup startup(paths);
    startup.Initialize();

    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);

    bool restart = false;
    {
        // Before the window, so that a signal during its creation or its first showing
        // (the product dialog) is not lost either.
        TCloseSignals closeSignals;
        TFrmMain window(paths);
        QObject::connect(&closeSignals, &TCloseSignals::CloseRequested, &window,
                         [&window] { CloseFromOutside(window); });
        if (closeSignals.Received())
            CloseFromOutside(window); // it came while the window was being made
        else
            window.show();
        if (!window.TerminateRequested() && !closeSignals.Received())
            app.exec();
        restart = window.RestartRequested();
    }
    startup.Finish();
    // "选择产品类型": the next copy starts once this one has written its settings.
    if (restart)
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    return 0;
}
