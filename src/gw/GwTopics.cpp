/*
 * Builds the subscription filters and takes incoming topics apart, along with small checks on
 * configuration texts. ParseCommand strips the prefix, splits the rest into levels and sorts them
 * into an output, a row or a command. What looks like a command but does not fit comes back as
 * Malformed with a reason, while other topics stay NotOurs.
 */
#include "GwTopics.h"

#include "util/Ipv4Text.h"

// "+" matches exactly one level, the module. "set/#" also lets through deeper topics such as
// set/a/b, which ParseCommand then answers with an error.
QStringList TGwTopics::CommandFilters() const
{
    return {FPrefix + QStringLiteral("/+/set/#"), FPrefix + QStringLiteral("/+/command/+")};
}

TGwCommandTopic TGwTopics::ParseCommand(const QString& topic) const
{
    TGwCommandTopic t;
    const QString head = FPrefix + QLatin1Char('/');
    if (!topic.startsWith(head))
        return t;
    // With the prefix "gw", "gw/m1/set/do/2" gives m1, set, do, 2. The prefix is cut off as a
    // whole, so it may have several levels itself.
    const QStringList levels = topic.mid(head.size()).split(QLatin1Char('/'));
    if (levels.size() < 3 || (levels[1] != QLatin1String("set") && levels[1] != QLatin1String("command")))
        return t;
    t.module = levels[0];
    t.what = levels.mid(1).join(QLatin1Char('/'));
    // Malformed stands until one of the accepted forms below replaces it.
    t.kind = TGwCommandTopic::Malformed;
    if (levels[1] == QLatin1String("command")) {
        if (levels.size() != 3)
            t.error = QStringLiteral("a command topic ends in command/restart or command/sync-clock");
        else if (levels[2] == QLatin1String("restart") || levels[2] == QLatin1String("sync-clock")) {
            t.kind = TGwCommandTopic::Command;
            t.command = levels[2] == QLatin1String("restart") ? TGwModuleCommand::Restart : TGwModuleCommand::SyncClock;
        } else
            t.error = QStringLiteral("unknown command \"%1\" (restart, sync-clock)").arg(levels[2].left(64));
        return t;
    }
    // Tested before the row form, so "do" is never taken as a row name.
    if (levels[2] == QLatin1String("do")) {
        // One to three plain digits pass, so the range is 1 to 999: "+2" fails on the sign and
        // "000" on the lower bound. value(3) gives an empty string when the level is missing, and
        // the test on `digits` below comes before levels[3] is read.
        bool digits = levels.size() == 4 && !levels[3].isEmpty() && levels[3].size() <= 3;
        for (const QChar c : levels.value(3))
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digits || levels[3].toInt() < 1)
            t.error = QStringLiteral("an output topic ends in set/do/<n>, n from 1");
        else {
            t.kind = TGwCommandTopic::SetDo;
            t.doNumber = levels[3].toInt();
        }
        return t;
    }
    if (levels.size() != 3 || levels[2].isEmpty())
        t.error = QStringLiteral("a row topic ends in set/<row>");
    else {
        t.kind = TGwCommandTopic::SetRow;
        t.row = levels[2];
    }
    return t;
}

namespace GwTopics {

QString PrefixProblem(const QString& prefix)
{
    if (prefix.isEmpty())
        return QStringLiteral("is empty");
    if (prefix.startsWith(QLatin1Char('$')))
        return QStringLiteral("starts with \"$\" (topics of the broker itself)");
    if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#')))
        return QStringLiteral("holds a wildcard (+ or #)");
    // Splitting "a//b" gives "a", "" and "b"; a leading or trailing slash leaves an empty part in
    // the same way.
    if (prefix.split(QLatin1Char('/')).contains(QString()))
        return QStringLiteral("has an empty level (a leading, trailing or doubled \"/\")");
    for (const QChar c : prefix)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("holds a control character");
    return QString();
}

std::optional<std::pair<QString, quint16>> ParseListenAddress(const QString& text)
{
    // Zero or less covers both a missing colon and an empty host, as in ":9464".
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    if (colon <= 0)
        return std::nullopt;
    const QString host = NormalIpv4Text(text.left(colon));
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok);
    // The range is tested before the cast: 70000 would otherwise wrap to 4464.
    if (host.isEmpty() || !ok || port < 0 || port > 65535)
        return std::nullopt;
    return std::pair{host, quint16(port)};
}

QString CommandName(TGwModuleCommand command)
{
    return command == TGwModuleCommand::Restart ? QStringLiteral("restart") : QStringLiteral("sync-clock");
}

} // namespace GwTopics
