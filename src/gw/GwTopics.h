#pragma once
#include "GwModule.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// A command topic taken apart: `<prefix>/<module>/set/do/<n>`,
// `<prefix>/<module>/set/<row>`, `<prefix>/<module>/command/<restart|sync-clock>`.
struct TGwCommandTopic {
    enum TKind { NotOurs, Malformed, SetDo, SetRow, Command };
    TKind kind = NotOurs;
    QString module;   // the module level as it stands
    QString what;     // the levels after the module: "set/do/2", "command/restart"
    int doNumber = 0; // SetDo
    QString row;      // SetRow: the level as given (an alias or an objectName)
    TGwModuleCommand command = TGwModuleCommand::Restart;
    QString error; // Malformed: why
};

// Every topic the gateway publishes or obeys, under one prefix.
class TGwTopics {
public:
    explicit TGwTopics(const QString& prefix) : FPrefix(prefix) {}

    QString Prefix() const { return FPrefix; }
    QString Status() const { return FPrefix + QStringLiteral("/status"); }
    QString State(const QString& module) const { return Of(module, QStringLiteral("state")); }
    QString Availability(const QString& module) const { return Of(module, QStringLiteral("availability")); }
    QString Stats(const QString& module) const { return Of(module, QStringLiteral("stats")); }
    QString Result(const QString& module) const { return Of(module, QStringLiteral("result")); }
    QString SetDo(const QString& module, int n) const { return Of(module, QStringLiteral("set/do/%1").arg(n)); }
    // The filters the gateway subscribes to.
    QStringList CommandFilters() const;

    TGwCommandTopic ParseCommand(const QString& topic) const;

private:
    QString Of(const QString& module, const QString& leaf) const
    {
        return FPrefix + QLatin1Char('/') + module + QLatin1Char('/') + leaf;
    }
    QString FPrefix;
};

namespace GwTopics {
// Why `prefix` cannot head topics (empty when it can): no wildcards, no empty level,
// no leading "$" (those are the broker's).
QString PrefixProblem(const QString& prefix);
// "127.0.0.1:9464" → address and port (port 0 allowed: any free one).
std::optional<std::pair<QString, quint16>> ParseListenAddress(const QString& text);
// "restart", "sync-clock".
QString CommandName(TGwModuleCommand command);
} // namespace GwTopics
