#pragma once
#include "discovery/Order.h"

#include <memory>
#include <vector>

// A device's AT orders. It owns them; the device's send queue only points at them.
class TOrders {
public:
    TOrder* AddEx(TOrderClass orderClass);
    TQueryOrder* AddQuery(const QString& cmdWord);
    TManagerOrder* AddManager(const QString& cmdWord);
    TSaveOrder* AddSave(const QString& cmdWord, const QString& params);
    TQueryOrder* FindQueryCmd(const QString& cmdWord) const;
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    TOrder* Item(int index) const { return FItems.at(std::size_t(index)).get(); }

    QString sPriorRcv;

    // Runs the reply check of the item's kind.
    virtual bool DoDecodeRcv(TOrder* item, const QString& rcvText);
    // The line-by-line matcher: the order whose text is the previous line gets this one.
    TOrder* RcvParse(const QString& rcvText);

    virtual ~TOrders() = default;

private:
    std::vector<std::unique_ptr<TOrder>> FItems;
};
