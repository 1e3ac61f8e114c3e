/*
 * Turns a typed list of targets into modules and applies one configuration to each in turn.
 * ParseTargets leaves the IP empty for the serial line and fills it for the network; Run uses that
 * difference to point the device core at the target, then hands over to TConfigApply. The core and
 * the apply object are shared by the whole run, so targets go strictly one after another. A target
 * that cannot be selected gets an Unreachable result and the loop goes on.
 */
#include "ConfigClone.h"

#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "util/CoreTexts.h"
#include "util/Ipv4Text.h"

namespace {

constexpr int kConnectMs = 3000;

bool Address(const QString& text, int& address)
{
    bool ok = false;
    address = text.trimmed().toInt(&ok);
    return ok && address >= 1 && address <= 253;
}

// Points the core at a network module; false when it cannot be reached.
bool SelectNetwork(TDeviceCore& core, const TConfigTarget& t, quint16 port)
{
    return core.UseNetModule(t.ip, port, t.address, kConnectMs);
}

} // namespace

QString TConfigTarget::Text() const
{
    return ip.isEmpty() ? CoreText(TCoreText::CfgTargetAddress).arg(address)
                        : CoreText(TCoreText::CfgTargetNet).arg(ip).arg(address);
}

namespace ConfigClone {

// The list is cleared first and filled as items pass, so after a false return it can still hold
// the targets before the bad item; use it only on true.
bool ParseTargets(const QString& text, QList<TConfigTarget>& targets, QString& error)
{
    targets.clear();
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        TConfigTarget t;
        // Without a colon the index is -1, so the mid() below starts at 0 and takes the whole item
        // as the address.
        const qsizetype colon = item.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            t.ip = NormalIpv4Text(item.left(colon));
            if (t.ip.isEmpty()) {
                error = QStringLiteral("\"%1\" is no IPv4 address").arg(item.left(colon).trimmed());
                return false;
            }
        }
        if (!Address(item.mid(colon + 1), t.address)) {
            error = QStringLiteral("\"%1\": a target is an address 1..253 or IP:ADDRESS").arg(item.trimmed());
            return false;
        }
        // Address and IP must both match to count as a repeat: "7" and "IP:7" may stand in one
        // list.
        for (const TConfigTarget& other : targets)
            if (other.address == t.address && other.ip == t.ip) {
                error = QStringLiteral("%1 is given twice").arg(item.trimmed());
                return false;
            }
        targets.append(t);
    }
    if (targets.isEmpty()) {
        error = QStringLiteral("no target given");
        return false;
    }
    return true;
}

QList<TCloneResult> Run(TDeviceCore& core, TConfigApply& apply, const TConfigData& file,
                        const QList<TConfigTarget>& targets, bool dryRun, quint16 netPort,
                        const std::function<void(const TCloneResult&)>& done)
{
    QList<TCloneResult> out;
    TApplyOptions options;
    options.dryRun = dryRun;
    options.withIdentity = false; // two modules must never end up with one address
    for (const TConfigTarget& t : targets) {
        TCloneResult r{t, {}};
        bool selected = true;
        const quint16 port = t.port != 0 ? t.port : netPort;
        if (t.ip.isEmpty()) {
            if (!core.OnSerialLine()) {
                selected = false;
                r.result.error = CoreText(TCoreText::CfgSerialTarget);
            } else {
                core.cxTextEditUartPropertiesChange(QString::number(t.address));
            }
        } else if (!SelectNetwork(core, t, port)) {
            selected = false;
            r.result.error = CoreText(TCoreText::CfgCannotConnect).arg(t.ip).arg(port);
        }
        if (selected) {
            r.result = apply.ApplyConfig(file, options);
        } else {
            // A fresh result starts as Refused, which would blame the file; ApplyConfig did not
            // run here, so the status must be set by hand.
            r.result.status = TApplyResult::Unreachable;
        }
        out.append(r);
        if (done)
            done(r);
    }
    return out;
}

} // namespace ConfigClone
