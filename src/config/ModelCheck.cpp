/*
 * Decides from counters, not from the values read, whether the connected module fits the model
 * laid out in the core. Check connects, stops other traffic, notes the exception, time-out and
 * loss totals, polls once and then looks which total has moved. After a poll the core stays on the
 * module, with its queue emptied and auto-refresh off.
 */
#include "ModelCheck.h"

#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "model/ModelCatalog.h"
#include "util/CoreTexts.h"
#include "util/DelayMs.h"

QString TModelCheck::VerdictName(TVerdict verdict)
{
    switch (verdict) {
    case Same: return QStringLiteral("same");
    case Other: return QStringLiteral("other");
    case Unreachable: return QStringLiteral("unreachable");
    }
    return {};
}

namespace ModelCheck {

TModelCheck Check(TDeviceCore& core, const QString& ip, quint16 port, int address, int connectMs)
{
    TModelCheck result;
    if (!core.UseNetModule(ip, port, address, connectMs)) {
        result.reason = CoreText(TCoreText::CfgCannotConnect).arg(ip).arg(port);
        return result;
    }
    core.CloseSearchAndReadWrite(); // an auto-refresh would mix its polls in
    core.CancelRequests();
    // The totals run on from earlier traffic, so only a change from these starting values counts:
    // with 4 exceptions before the poll, 5 after it mean that this poll was refused.
    const int exceptions = core.ExceptionTotal();
    const int timeouts = core.Queue().TimedOutTotal();
    const int lost = core.Queue().LostTotal();
    auto failed = [&] {
        return core.ExceptionTotal() != exceptions || core.Queue().TimedOutTotal() != timeouts ||
               core.Queue().LostTotal() != lost;
    };
    if (!core.PollOnce()) {
        result.reason = CoreText(TCoreText::CfgNothingToPoll);
        return result;
    }
    // Each read may take its sending tick and its waiting ticks; the first refusal
    // or time-out already decides.
    const int budget = core.QueueDrainMs() + 2000;
    WaitUntilMs([&] { return core.Queue().IsEmpty() || failed(); }, budget);
    // Noted before CancelRequests, which empties the queue and would make an unfinished poll look
    // complete.
    const bool done = core.Queue().IsEmpty();
    core.CancelRequests();
    const QString name = ModelCatalog::NameOf(core.Map().Model());
    if (core.ExceptionTotal() != exceptions) {
        result.verdict = TModelCheck::Other;
        result.reason = CoreText(TCoreText::CfgCheckRefused).arg(name);
    } else if (core.Queue().LostTotal() != lost) {
        result.reason = CoreText(TCoreText::CfgCheckLost);
    } else if (core.Queue().TimedOutTotal() != timeouts || !done) {
        result.reason = CoreText(TCoreText::CfgCheckNoAnswer).arg(address);
    } else {
        result.verdict = TModelCheck::Same;
    }
    return result;
}

} // namespace ModelCheck
