/*
 * Asks two command-line tools for their state and matches the text they print. IsFirewallActive
 * runs them one after the other and blocks its caller meanwhile. A tool that does not start or
 * finish in time yields empty text, which matches neither pattern.
 */
#include "FirewallCheck.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

constexpr int ToolTimeoutMs = 4000;

// What the tool printed, or nothing when it is absent or hangs.
QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args, QIODevice::ReadOnly);
    if (!p.waitForStarted(ToolTimeoutMs))
        return {};
    if (!p.waitForFinished(ToolTimeoutMs)) {
        // Waiting after the kill lets the process end before p is destroyed.
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(p.readAll().left(4096));
}

} // namespace

bool FirewallOutputActive(const QString& ufwOutput, const QString& firewallCmdOutput)
{
    // The line anchors matter: "Status: inactive" and "not running" must not match.
    static const QRegularExpression ufwActive(QStringLiteral("^Status:\\s*active\\s*$"),
                                              QRegularExpression::MultilineOption);
    static const QRegularExpression fwRunning(QStringLiteral("^running\\s*$"), QRegularExpression::MultilineOption);
    return ufwActive.match(ufwOutput).hasMatch() || fwRunning.match(firewallCmdOutput).hasMatch();
}

bool IsFirewallActive()
{
    return FirewallOutputActive(Run(QStringLiteral("ufw"), {QStringLiteral("status")}),
                                Run(QStringLiteral("firewall-cmd"), {QStringLiteral("--state")}));
}
