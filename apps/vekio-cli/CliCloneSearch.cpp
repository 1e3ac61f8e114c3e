// vekio-cli config clone FILE --targets-from-search: the network search finds the
// modules, each is checked to be of the file's model, and the file goes to those.
#include "CliOutput.h"
#include "CliSearch.h"
#include "CliSession.h"
#include "app/ResourceStrings.h"
#include "config/ConfigClone.h"
#include "config/ModelCheck.h"
#include "device/DeviceCore.h"
#include "util/TerminalText.h"

#include <QHostAddress>
#include <QJsonArray>

#include <algorithm>

namespace {

// A module as its search answer gave it.
struct TFound {
    QString ip;
    QString idText;
    std::optional<int> address; // the reported address when a frame can carry it
    QJsonObject json;
};

} // namespace

int TCliSession::RunConfigCloneFromSearch(const QString& path, const TConfigData& file)
{
    // The model check checks against the core's model: it must be the file's.
    if (file.model != FOpt.model)
        return Fail(ExitUsage, QStringLiteral("%1 is a file of %2; --model says %3")
                                   .arg(path, ModelCatalog::NameOf(file.model), ModelCatalog::NameOf(FOpt.model)));
    TCliSearchOptions options = FOpt.search;
    if (options.word.isEmpty())
        options.word = FCore->Layout().searchWord;

    QList<TFound> found;
    QJsonArray bindings;
    {
        TCliSearch search(options, FOpt.verbose);
        if (!search.Start())
            return ExitConnection;
        search.Wait();
        TDevices& devs = search.Trx().Devices();
        for (int i = 0; i < devs.Count(); ++i) {
            const TDevice* d = devs.GetItem(i);
            found.append({d->DsIp, d->DsVer, d->ModbusAddress(), TCliSearch::DeviceJson(*d)});
        }
        for (int i = 0; i < search.Trx().UdpSvr().BindingCount(); ++i)
            bindings.append(search.Trx().UdpSvr().Binding(i).IP);
    } // the search port is free again before the clone
    if (found.isEmpty())
        return Fail(
            ExitFailed,
            OwnResStr(TOwnRes::resCliCfgNoAnswerSearch).arg(options.word).arg(options.searchPort).arg(options.waitMs));
    std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
        return QHostAddress(a.ip).toIPv4Address() < QHostAddress(b.ip).toIPv4Address();
    });

    const QString model = ModelCatalog::NameOf(file.model);
    if (!FOpt.json)
        Out(OwnResStr(TOwnRes::resCliCfgSearchAnswered).arg(found.size()).arg(options.word) + QLatin1Char('\n'));
    QList<TConfigTarget> targets;
    QStringList other, unusable, unchecked;
    QJsonArray list;
    for (TFound& f : found) {
        QString verdict, reason, line; // no line: a target
        if (!f.address) {
            // No Modbus address to reach it at: neither checked nor written.
            verdict = QStringLiteral("unusable");
            reason = OwnResStr(TOwnRes::resCliCfgBadDeviceId).arg(f.idText);
            line = OwnResStr(TOwnRes::resCliCfgNotUsable).arg(f.ip);
            unusable << f.ip;
        } else {
            const TConfigTarget target{*f.address, f.ip, FOpt.tcpPort};
            const TModelCheck check = ModelCheck::Check(*FCore, f.ip, FOpt.tcpPort, *f.address);
            verdict = TModelCheck::VerdictName(check.verdict);
            reason = check.reason;
            switch (check.verdict) {
            case TModelCheck::Same: targets.append(target); break;
            case TModelCheck::Other:
                line = OwnResStr(TOwnRes::resCliCfgOtherModel).arg(target.Text());
                other << target.Text();
                break;
            case TModelCheck::Unreachable:
                line = OwnResStr(TOwnRes::resCliCfgNotChecked).arg(target.Text());
                unchecked << target.Text();
                break;
            }
        }
        f.json["model"] = verdict;
        if (!reason.isEmpty())
            f.json["reason"] = reason;
        list.append(f.json);
        if (!FOpt.json && !line.isEmpty())
            Out(OwnResStr(TOwnRes::resCliCfgTargetStatus).arg(line, TerminalSafeText(reason)) + QLatin1Char('\n'));
    }
    FCore->DropNetModule();

    TCloneExtras extras;
    extras.search = QJsonObject{{"word", options.word},
                                {"searchPort", options.searchPort},
                                {"tcpPort", FOpt.tcpPort},
                                {"bindings", bindings},
                                {"found", list}};
    extras.summary = {{OwnResStr(TOwnRes::resCliCfgSkippedOther), other},
                      {OwnResStr(TOwnRes::resCliCfgUnchecked), unchecked},
                      {OwnResStr(TOwnRes::resCliCfgUnusable), unusable}};
    // A module that may be of the model but was not reached leaves the clone undone.
    extras.failed = !unchecked.isEmpty() || !unusable.isEmpty();
    if (targets.isEmpty()) {
        if (FOpt.json)
            Print(QJsonObject{{"file", path},
                              {"targets", QJsonArray()},
                              {"verified", 0},
                              {"total", 0},
                              {"search", extras.search}},
                  QString());
        return Fail(ExitFailed, OwnResStr(TOwnRes::resCliCfgNoneOfModel).arg(model).arg(found.size()));
    }
    return CloneTo(path, file, targets, extras);
}
