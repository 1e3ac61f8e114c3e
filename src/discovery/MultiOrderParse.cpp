/*
 * Turns received text into devices or into replies attached to orders. GetArrOrder runs first and
 * puts the reply into sNewRcv of the orders it concerns; GetQueryOrder or GetSaveOrder then judges
 * that text and stores the verdict in OrderStatus. The queue itself is left as it was.
 */
#include "discovery/MultiOrderParse.h"

#include "discovery/CommaText.h"

bool WaitModuleRespond = true;

namespace {

QString StripLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

bool IsSearchAnswer(const QString& text)
{
    const QStringList fields = SplitSearchAnswer(text);
    return fields.size() == 4 && TDevices::IsValidAnswer(fields[0], fields[1], fields[3]);
}

TDevice* TMultiOrderParse::AddNewDev(TDevices& devs, const QString& text, const TUdpBinding& binding)
{
    const QStringList fields = SplitSearchAnswer(text);
    if (fields.size() != 4)
        return nullptr;
    return devs.AddEx(fields[0], fields[1], fields[2], fields[3], binding);
}

QList<TOrder*> TMultiOrderParse::GetArrOrder(TDevice& dev, const QString& text)
{
    QList<TOrder*> result;
    if (WaitModuleRespond) {
        // An order not yet sent, or already finished, cannot claim a reply, so such text is
        // dropped.
        if (dev.Queue().empty() || dev.Queue().front()->OrderStatus != osWaitResult)
            return result;
        TOrder* head = dev.Queue().front();
        const QString command = StripLineBreaks(head->sToSendText);
        QString reply = StripLineBreaks(text);
        if (reply == command)
            return result; // only the echo of the command
        // A reply may carry the echo in front: "AT+WORD\r\n+OK=1\r\n" becomes "+OK=1" here, the
        // start GetQueryOrder tests for.
        if (!command.isEmpty())
            reply.remove(command);
        head->sNewRcv = reply;
        result << head;
        return result;
    }
    TOrders& orders = dev.Orders();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        if (line.isEmpty() || line == QLatin1String("\r") || line == QLatin1String("\n"))
            continue;
        // The line before a reply is taken as the echoed command: after "AT+WORD", the line
        // "+OK=1" goes to the first order that sends AT+WORD. sPriorRcv outlives the call, so echo
        // and reply may arrive in separate texts.
        const QString prior = StripLineBreaks(orders.sPriorRcv);
        for (int i = 0; i < orders.Count(); ++i) {
            TOrder* order = orders.Item(i);
            if (StripLineBreaks(order->sToSendText) == prior) {
                order->sNewRcv = line;
                result << order;
                break;
            }
        }
        orders.sPriorRcv = line;
    }
    return result;
}

TOrderStatus TMultiOrderParse::GetQueryOrder(TOrder& order, TOdrParams& params, const QString& text)
{
    TOrderStatus status = osFailure;
    if (text.startsWith(QLatin1String("+OK=")) || text.startsWith(QLatin1String("+ok="))) {
        QString rest = text;
        rest.remove(QStringLiteral("+OK="));
        rest.remove(QStringLiteral("+ok="));
        rest.remove(QLatin1Char('\r'));
        rest.remove(QLatin1Char('\n'));
        // Reached only with an accepted prefix, so a failed reply leaves the earlier queried
        // values in place.
        params.SetValues(ovQueried, rest);
        status = osSuccess;
    }
    order.OrderStatus = status;
    return status;
}

TOrderStatus TMultiOrderParse::GetSaveOrder(TOrder& order, const QString& text)
{
    // A text that merely starts with +OK, in either case, passes; TSaveOrder::DecodeRcv wants the
    // exact reply.
    const TOrderStatus status = text.toUpper().startsWith(QLatin1String("+OK")) ? osSuccess : osFailure;
    order.OrderStatus = status;
    return status;
}
