/*
 * Drives a device's orders by the status of the queue's head. Each PumpOrderQueue call takes one
 * step for that head, so the spacing of the calls sets how long a reply is waited for.
 * TakeOrderReply works between those calls: it lets the parser set the status, raises the event
 * and removes the finished order.
 */
#include "discovery/OrderQueue.h"

void PumpOrderQueue(TDevice& dev, int reSendNum, const TOrderQueueEvents& events)
{
    std::deque<TOrder*>& queue = dev.Queue();
    if (queue.empty())
        return;
    TOrder* head = queue.front();
    switch (head->OrderStatus) {
    case osUnExecuted:
        // The first send is not counted here, so reSendNum 3 allows four sends in all.
        head->ResetSendNum();
        head->OrderStatus = osWaitResult;
        if (events.send)
            events.send(head);
        break;
    case osWaitResult:
        if (head->iSendedNum() < reSendNum) {
            head->IncSendNum();
            if (events.send)
                events.send(head);
        } else {
            // This only marks the order; the next call raises its event and drops the queue.
            head->OrderStatus = osRequestTimedOut;
        }
        break;
    case osSuccess: queue.pop_front(); break;
    // The orders behind a failed one are dropped as well; the order objects stay with Orders().
    case osFailure: queue.clear(); break;
    case osRequestTimedOut:
        if (head->OrderClass == ocQuery && events.query)
            events.query(&dev, static_cast<TQueryOrder*>(head));
        else if (head->OrderClass == ocSave && events.save)
            events.save(&dev, static_cast<TSaveOrder*>(head));
        queue.clear();
        break;
    }
}

void TakeOrderReply(IParseOrder& parser, TDevice& dev, const QString& text, const TOrderQueueEvents& events)
{
    if (IsSearchAnswer(text))
        return;
    // Texts are kept as Unicode throughout: no round trip through a narrower code page.
    const QList<TOrder*> orders = parser.GetArrOrder(dev, text);
    for (TOrder* order : orders) {
        TOrderStatus status;
        if (order->OrderClass == ocQuery) {
            auto* query = static_cast<TQueryOrder*>(order);
            status = parser.GetQueryOrder(*query, query->Params(), query->sNewRcv);
            if (events.query)
                events.query(&dev, query);
        } else if (order->OrderClass == ocSave) {
            auto* save = static_cast<TSaveOrder*>(order);
            status = parser.GetSaveOrder(*save, save->sNewRcv);
            if (events.save)
                events.save(&dev, save);
        } else if (order->OrderClass == ocManager) {
            // A management order has no event, but an accepted one must leave the queue:
            // resending "AT+RESTART" until it times out would restart the module again
            // and again.
            status = parser.GetSaveOrder(*order, order->sNewRcv);
        } else {
            continue;
        }
        // The queue is looked at after the events, which may have changed it. In line matching an
        // order behind the head can succeed; it stays queued with osSuccess, and the pump removes
        // it without sending once it becomes the head.
        std::deque<TOrder*>& queue = dev.Queue();
        if (status == osFailure) {
            queue.clear();
        } else if (status == osSuccess && !queue.empty() && queue.front() == order) {
            queue.pop_front();
            if (events.pumpNow)
                events.pumpNow();
        }
    }
}
