/*
 * Joins the order logic to the UDP endpoint: outgoing text leaves through the binding a device was
 * found on, and incoming datagrams are sorted by whether their peer is already known.
 */
#include "discovery/UdpTrx.h"

#include "util/CoreTexts.h"

TUdpTrx::TUdpTrx(std::unique_ptr<ITickTimer> timer, QObject* parent)
    : TTrx(std::move(timer), parent), FUdpSvr(new TUdpSvr(this))
{
    FUdpSvr->OnRead = [this](const QByteArray& data, const TUdpBinding& binding) { UdpRead(data, binding); };
    SetSearchWord(QStringLiteral("NET-IO"));
}

void TUdpTrx::SetSearchWord(const QString& word)
{
    // The word sent and the parser that judges the answers must change together.
    FsSearchWord = word;
    SetSearchParser(std::make_shared<TMultiOrderParse>(word));
}

void TUdpTrx::SetTrxParam(const TrUdpTrxParam* param)
{
    if (!param)
        return;
    SetSearchWord(param->_sSearchWord);
    // Takes effect at the next Search, which rebinds the endpoint if the port differs.
    FiSearchPort = param->_iSearchPort;
}

void TUdpTrx::Search()
{
    FUdpSvr->SearchDev(TSearchOrder::EncodeToSend(FsSearchWord), FiSearchPort);
}

void TUdpTrx::DoSendStrToDev(TDevice* dev, const QString& str)
{
    // SendStrToDev has already turned away a null dev. An index outside the bindings would send
    // through all of them.
    FUdpSvr->SendStrTo(dev->BindPeerIP(), dev->BindPeerPort(), str, dev->BindIndex());
}

void TUdpTrx::RegistryFull()
{
    if (TRichEditCtrl* log = FUdpSvr->LogCtrl())
        log->AddWarn(CoreText(TCoreText::DevicesFull).arg(TDevices::MaxCount));
}

void TUdpTrx::UdpRead(const QByteArray& data, const TUdpBinding& binding)
{
    const QString text = QString::fromUtf8(data);
    if (TDevice* dev = Devices().GetDevByPeer(binding)) {
        // Replies of a known device go to its orders; repeated search answers (a second
        // binding on the same LAN) are never taken for one.
        PerformParseOrder(dev, text);
        return;
    }
    PerformParseSearch(text, binding);
}
