#include "CliSearchOptions.h"

#include <QCommandLineParser>

QList<QCommandLineOption> CliSearchOptionList()
{
    return {QCommandLineOption(QStringLiteral("word"), QString(), QStringLiteral("TEXT")),
            QCommandLineOption(QStringLiteral("search-port"), QString(), QStringLiteral("N")),
            QCommandLineOption(QStringLiteral("wait"), QString(), QStringLiteral("MS"))};
}

bool CliSearchOptionsGiven(const QCommandLineParser& p)
{
    for (const QCommandLineOption& o : CliSearchOptionList())
        if (p.isSet(o))
            return true;
    return false;
}

bool ReadCliSearchOptions(const QCommandLineParser& p, TCliSearchOptions& o, QString& error)
{
    if (p.isSet(QStringLiteral("word"))) {
        o.word = p.value(QStringLiteral("word"));
        if (o.word.isEmpty()) {
            error = QStringLiteral("--word needs a text");
            return false;
        }
    }
    bool ok = true;
    if (p.isSet(QStringLiteral("search-port"))) {
        const uint port = p.value(QStringLiteral("search-port")).toUInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            error = QStringLiteral("--search-port is 1..65535");
            return false;
        }
        o.searchPort = quint16(port);
    }
    if (p.isSet(QStringLiteral("wait"))) {
        const int wait = p.value(QStringLiteral("wait")).toInt(&ok);
        if (!ok || wait < 100 || wait > 60000) {
            error = QStringLiteral("--wait is 100..60000 ms");
            return false;
        }
        o.waitMs = wait;
    }
    return true;
}
