#pragma once
#include "discovery/OdrParam.h"
#include "util/OrderStatus.h"

#include <QString>

// The kind of an order, set when it is added to a collection.
enum TOrderClass { ocOrder, ocSearch, ocQuery, ocSave, ocManager };

// One AT order: the exact text to send, how often it went out, the latest reply
// attributed to it and its status. Each kind has its encoding and its reply check.
class TOrder {
public:
    virtual ~TOrder() = default;

    TOrderClass OrderClass = ocOrder;
    QString sToSendText;
    QString sNewRcv;
    TOrderStatus OrderStatus = osUnExecuted;

    int iSendedNum() const { return FiSendedNum; }
    void IncSendNum() { ++FiSendedNum; }
    void ResetSendNum() { FiSendedNum = 0; }

    // A reply is looked at only once the order has been resent at least once.
    virtual bool CanDecode(const QString& /*text*/) const { return FiSendedNum > 0; }
    // The kind's own reply check; true when the reply is accepted.
    virtual bool DecodeRcv(const QString& text) { return CanDecode(text); }

private:
    int FiSendedNum = 0;
};

// The search word, sent as it is.
class TSearchOrder : public TOrder {
public:
    static QString EncodeToSend(const QString& searchWord) { return searchWord; }
    QString sSearchWord() const { return FsSearchWord; }
    void SetSearchWord(const QString& word);

private:
    QString FsSearchWord;
};

// "AT+WORD\r\n", answered with "\r\n+OK=values\r\n".
class TQueryOrder : public TOrder {
public:
    static QString EncodeToSend(const QString& cmdWord);
    static QString GetCmdRowName(const QString& cmdWord);
    QString sCmdWord() const { return FsCmdWord; }
    void SetCmdWord(const QString& word);
    TOdrParams& Params() { return FParams; }
    const TOdrParams& Params() const { return FParams; }
    QString sCatg;
    bool bExpand = false;

    bool DecodeRcv(const QString& text) override;

private:
    QString FsCmdWord;
    TOdrParams FParams;
};

// "AT+WORD=values\r\n", answered with "\r\n+OK\r\n".
class TSaveOrder : public TOrder {
public:
    static QString EncodeToSend(const QString& cmdWord, const QString& params);
    QString sCmdWord() const { return FsCmdWord; }
    // The values go into the parameters' changed versions and, unchanged, into the text.
    void SetCmdParams(const QString& cmdWord, const QString& params);
    TOdrParams& Params() { return FParams; }
    const TOdrParams& Params() const { return FParams; }

    bool DecodeRcv(const QString& text) override;

private:
    QString FsCmdWord;
    TOdrParams FParams;
};

// A management command ("AT+RESTART\r\n"), answered with "\r\n+OK\r\n".
class TManagerOrder : public TOrder {
public:
    static QString EncodeToSend(const QString& cmdWord) { return TQueryOrder::EncodeToSend(cmdWord); }
    QString sCmdWord() const { return FsCmdWord; }
    void SetCmdWord(const QString& word);

    bool DecodeRcv(const QString& text) override;

private:
    QString FsCmdWord;
};
