#include "ConfigClone.h"

#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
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
bool SelectNetwork(TDeviceCore& core, const TConfigTarget& t)
{
    return core.UseNetModule(t.ip, t.Port(), t.address, kConnectMs);
}

} // namespace

QString TConfigTarget::Text() const
{
    return ip.isEmpty() ? QStringLiteral("address %1").arg(address)
                        : QStringLiteral("%1 (address %2)").arg(ip).arg(address);
}

quint16 TConfigTarget::Port() const
{
    return port != 0 ? port : G().GNetPort;
}

namespace ConfigClone {

bool ParseTargets(const QString& text, QList<TConfigTarget>& targets, QString& error)
{
    targets.clear();
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        TConfigTarget t;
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
        for (const TConfigTarget& other : targets)
            if (other.address == t.address && other.ip == t.ip) {
                error = QStringLiteral("%1 is given twice").arg(t.Text());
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
                        const QList<TConfigTarget>& targets, bool dryRun,
                        const std::function<void(const TCloneResult&)>& done)
{
    QList<TCloneResult> out;
    TApplyOptions options;
    options.dryRun = dryRun;
    options.withIdentity = false; // two modules must never end up with one address
    for (const TConfigTarget& t : targets) {
        TCloneResult r{t, {}};
        bool selected = true;
        if (t.ip.isEmpty()) {
            if (!core.OnSerialLine()) {
                selected = false;
                r.result.error = QStringLiteral("a serial address needs a serial connection");
            } else {
                core.cxTextEditUartPropertiesChange(QString::number(t.address));
            }
        } else if (!SelectNetwork(core, t)) {
            selected = false;
            r.result.error = QStringLiteral("cannot connect to %1:%2").arg(t.ip).arg(t.Port());
        }
        if (selected) {
            r.result = apply.ApplyConfig(file, options);
        } else {
            r.result.status = TApplyResult::Unreachable;
        }
        out.append(r);
        if (done)
            done(r);
    }
    return out;
}

} // namespace ConfigClone
