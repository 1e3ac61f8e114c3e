#pragma once
#include "discovery/Device.h"

#include <QList>
#include <QString>

// Whether a reply is attributed to the head of the device's queue (true, the module
// answers one order at a time) or matched line by line against the orders' texts.
extern bool WaitModuleRespond;

// Whether `text` is a search answer a device could be made of (four fields: IP, MAC,
// name, number). Such a datagram answers the search, never an order.
bool IsSearchAnswer(const QString& text);

class IParseSearch {
public:
    virtual ~IParseSearch() = default;
    virtual TDevice* AddNewDev(TDevices& devs, const QString& text, const TUdpBinding& binding) = 0;
};

class IParseOrder {
public:
    virtual ~IParseOrder() = default;
    virtual QList<TOrder*> GetArrOrder(TDevice& dev, const QString& text) = 0;
    virtual TOrderStatus GetQueryOrder(TOrder& order, TOdrParams& params, const QString& text) = 0;
    virtual TOrderStatus GetSaveOrder(TOrder& order, const QString& text) = 0;
};

// Reads search answers (IP,MAC,name,number) and replies to AT orders.
class TMultiOrderParse : public IParseSearch, public IParseOrder {
public:
    explicit TMultiOrderParse(const QString& searchWord) : FsSearchWord(searchWord) {}

    TDevice* AddNewDev(TDevices& devs, const QString& text, const TUdpBinding& binding) override;
    QList<TOrder*> GetArrOrder(TDevice& dev, const QString& text) override;
    TOrderStatus GetQueryOrder(TOrder& order, TOdrParams& params, const QString& text) override;
    TOrderStatus GetSaveOrder(TOrder& order, const QString& text) override;

    QString sSearchWord() const { return FsSearchWord; }

private:
    QString FsSearchWord;
};
