#include "CliSearch.h"

#include "CliOutput.h"
#include "app/ResourceStrings.h"
#include "util/DelayMs.h"
#include "util/TerminalText.h"

TCliSearch::TCliSearch(const TCliSearchOptions& options, bool verbose) : FOptions(options)
{
    FPane.SetKeepLines(false);
    FPane.SetSink([this, verbose](const TMemoryLogPane::Line& line) {
        // Warnings (a held port, a failed bind) always; the traffic with -v.
        const bool header = line.text.startsWith(QLatin1Char('>'));
        const bool show = verbose || (header ? line.text.startsWith(QLatin1String(">[Warn]")) : FWarning);
        FWarning = header && line.text.startsWith(QLatin1String(">[Warn]"));
        if (show)
            Err(TerminalSafeText(line.text) + QLatin1Char('\n'));
    });
    FTrx.CreatLogCtrl(&FPane);
    FTrx.SetSearchWord(FOptions.word);
    FTrx.SetSearchPort(FOptions.searchPort);
}

bool TCliSearch::Start(std::function<void(TDevice*)> found)
{
    if (found)
        FTrx.RegisterOnNewDev(std::move(found));
    FTrx.Search();
    TUdpSvr& svr = FTrx.UdpSvr();
    if (!svr.Active() || svr.BindingCount() == 0) {
        Err(QStringLiteral("vekio-cli: %1\n").arg(OwnResStr(TOwnRes::resCliSearchNoBinding).arg(FOptions.searchPort)));
        return false;
    }
    return true;
}

void TCliSearch::Wait(const std::function<bool()>& done)
{
    WaitUntilMs(
        done ? done : [] { return false; }, FOptions.waitMs);
}

QJsonObject TCliSearch::DeviceJson(const TDevice& d)
{
    return QJsonObject{
        {"ip", d.DsIp}, {"name", d.DsName}, {"mac", d.DsMac}, {"id", d.DsVer.toInt()}, {"binding", d.BindIP()}};
}
