/*
 * Creates, finds and matches the AT orders of one device. The typed adders go through AddEx, which
 * tags each new order with its class and stores it, so later code can cast by that tag. Reply
 * matching works across calls: RcvParse compares orders with the line remembered from the call
 * before.
 */
#include "discovery/Orders.h"

TOrder* TOrders::AddEx(TOrderClass orderClass)
{
    std::unique_ptr<TOrder> order;
    switch (orderClass) {
    case ocSearch: order = std::make_unique<TSearchOrder>(); break;
    case ocQuery: order = std::make_unique<TQueryOrder>(); break;
    case ocSave: order = std::make_unique<TSaveOrder>(); break;
    case ocManager: order = std::make_unique<TManagerOrder>(); break;
    case ocOrder: order = std::make_unique<TOrder>(); break;
    }
    order->OrderClass = orderClass;
    // The vector holds pointers, so its growth moves no order: the address returned stays good
    // until Clear or the list's end.
    FItems.push_back(std::move(order));
    return FItems.back().get();
}

TQueryOrder* TOrders::AddQuery(const QString& cmdWord)
{
    auto* order = static_cast<TQueryOrder*>(AddEx(ocQuery));
    order->SetCmdWord(cmdWord);
    return order;
}

TManagerOrder* TOrders::AddManager(const QString& cmdWord)
{
    auto* order = static_cast<TManagerOrder*>(AddEx(ocManager));
    order->SetCmdWord(cmdWord);
    return order;
}

TSaveOrder* TOrders::AddSave(const QString& cmdWord, const QString& params)
{
    auto* order = static_cast<TSaveOrder*>(AddEx(ocSave));
    order->SetCmdParams(cmdWord, params);
    return order;
}

TQueryOrder* TOrders::FindQueryCmd(const QString& cmdWord) const
{
    for (const auto& item : FItems)
        if (item->OrderClass == ocQuery) {
            auto* query = static_cast<TQueryOrder*>(item.get());
            if (query->sCmdWord() == cmdWord)
                return query;
        }
    return nullptr;
}

bool TOrders::DoDecodeRcv(TOrder* item, const QString& rcvText)
{
    return item && item->DecodeRcv(rcvText);
}

TOrder* TOrders::RcvParse(const QString& rcvText)
{
    TOrder* found = nullptr;
    // The first order wins when two share a text. With an order "AT+A", the line "AT+A" is
    // remembered, and the line after it becomes that order's sNewRcv.
    for (const auto& item : FItems)
        if (item->sToSendText == sPriorRcv) {
            found = item.get();
            break;
        }
    if (found) {
        found->sNewRcv = rcvText;
        DoDecodeRcv(found, rcvText);
    }
    sPriorRcv = rcvText;
    // Returned even when the decoding said false; null means only that no order matched.
    return found;
}
