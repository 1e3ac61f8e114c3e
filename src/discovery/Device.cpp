/*
 * Builds the device list from search answers and finds devices in it. AddEx is the only way in;
 * the look-ups walk the list from the front and return the first match, or nullptr. Devices are
 * held by pointer, so a returned TDevice stays put while the list grows and is gone after Clear.
 */
#include "discovery/Device.h"

#include "discovery/CommaText.h"
#include "util/HexText.h"

QString TDevice::GetMacByRowName(const QString& rowName)
{
    QString mac = rowName;
    return mac.remove(QStringLiteral("cxGrid_Dev_"));
}

QString TDevice::GetDevRowCaption(const QString& mac)
{
    return mac.isEmpty() ? QString() : QStringLiteral("[ %1 ]").arg(mac);
}

bool TDevices::IsValidAnswer(const QString& ip, const QString& mac, const QString& ver)
{
    return IsDottedIpv4(ip) && IsMacText(mac) && IsIntegerText(ver);
}

TDevice* TDevices::AddEx(const QString& ip, const QString& mac, const QString& name, const QString& ver,
                         const TUdpBinding& binding)
{
    // A repeated MAC or IP is not refused here, so a caller that wants one entry per module must
    // look it up first.
    if (Full() || !IsValidAnswer(ip, mac, ver))
        return nullptr;
    auto dev = std::make_unique<TDevice>();
    dev->DsIp = ip.trimmed();
    dev->DsMac = mac;
    dev->DsName = name;
    dev->DsVer = ver;
    dev->SetDBinding(binding);
    FItems.push_back(std::move(dev));
    return FItems.back().get();
}

TDevice* TDevices::GetDevByPeer(const TUdpBinding& binding) const
{
    for (const auto& dev : FItems)
        if (dev->BindPeerIP() == binding.PeerIP && dev->BindPeerPort() == binding.PeerPort)
            return dev.get();
    return nullptr;
}

TDevice* TDevices::GetDevByPeerIp(const QString& ip) const
{
    for (const auto& dev : FItems)
        if (dev->BindPeerIP() == ip)
            return dev.get();
    return nullptr;
}

TDevice* TDevices::GetDevByMac(const QString& mac) const
{
    for (const auto& dev : FItems)
        if (dev->DsMac == mac)
            return dev.get();
    return nullptr;
}

std::optional<int> TDevice::ModbusAddress() const
{
    bool ok = false;
    const int id = DsVer.trimmed().toInt(&ok);
    // A listed device may have no usable address: "300" passes AddEx but gives nullopt here.
    if (ok && id >= 1 && id <= 253)
        return id;
    return std::nullopt;
}

TDevice* TDevices::GetDevByIp(const QString& ip) const
{
    for (const auto& dev : FItems)
        if (dev->DsIp == ip)
            return dev.get();
    return nullptr;
}

int TDevices::SelectedCount() const
{
    int n = 0;
    for (const auto& dev : FItems)
        n += dev->DbChecked ? 1 : 0;
    return n;
}

TDevice* TDevices::GetSelectedItem(int index) const
{
    // The short-circuit lowers index on ticked devices only: with ticks no, yes, yes, index 1
    // gives the third device.
    for (const auto& dev : FItems)
        if (dev->DbChecked && index-- == 0)
            return dev.get();
    return nullptr;
}

QString TDevices::GetDevsRowCaption(const TDevices& devs)
{
    const int n = devs.SelectedCount();
    if (n == 0)
        return QString();
    // From here n is at least 1, so GetSelectedItem finds a device for 0 and for n - 1.
    if (n == 1)
        return QStringLiteral(" [ %1 ]").arg(devs.GetSelectedItem(0)->DsMac);
    return QStringLiteral(" [ %1 .. %2 ]").arg(devs.GetSelectedItem(0)->DsMac, devs.GetSelectedItem(n - 1)->DsMac);
}
