// libFuzzer target over what the network search receives: the search answer parser,
// the comma-text splitters and the reply checks of the AT orders, with the reply
// attribution in both modes. Built and run by scripts/fuzz.
//
// Input layout: byte 0 picks the number of parameters (low 3 bits) and whether the
// queue waits for the module (bit 3); the rest, decoded as UTF-8 (invalid sequences
// replaced), is the received text.
#include "discovery/CommaText.h"
#include "discovery/MultiOrderParse.h"
#include "util/HexText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Prints the broken invariant and aborts. libFuzzer counts the abort as a crash and keeps the
// input that caused it, so each check here must hold for every possible input.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The splitters take any text, so these checks compare their results with the text itself and with
// each other, not with a table of expected answers.
void CheckSplitters(const QString& text)
{
    const QStringList answer = SplitSearchAnswer(text);
    Check(!answer.isEmpty(), "a search answer has at least one field");
    qsizetype total = 0;
    for (const QString& f : answer)
        total += f.size();
    Check(total <= text.size(), "fields are never longer than the text");
    // The comparison with a plain split is limited to texts without quotes, because a quoted field
    // may legitimately split differently.
    if (!text.contains(QLatin1Char('"')))
        Check(answer == text.split(QLatin1Char(',')), "without quotes only commas separate");

    for (QChar delimiter : {QLatin1Char(','), QLatin1Char('.')}) {
        const QStringList items = SplitDelimited(text, delimiter);
        for (const QString& item : items) {
            Check(!item.contains(delimiter), "no item holds the delimiter");
            // The bound is strict: the blank itself, code 32, must not appear in an item either.
            for (QChar c : item)
                Check(c.unicode() > 32, "no item holds a blank or control character");
        }
    }
    const QStringList items = SplitDelimited(text);
    bool plain = true;
    for (const QString& item : items)
        plain = plain && !item.contains(QLatin1Char('"'));
    // A lone empty item is written as the empty text, which reads back as no item.
    if (plain && items != QStringList{QString()})
        Check(SplitDelimited(JoinCommaText(items)) == items, "plain items survive a join and a split");
}

void CheckSearchAnswer(const QString& text)
{
    TDevices devs;
    TMultiOrderParse parser(QStringLiteral("NET-IO"));
    const TUdpBinding bind{QStringLiteral("198.18.0.1"), 48899, QStringLiteral("198.18.0.2"), 48899, 0};
    // The list starts empty, so its count tells the two outcomes apart: 1 with a device returned,
    // 0 with null. A refused answer must not leave a half-registered device behind.
    if (TDevice* dev = parser.AddNewDev(devs, text, bind)) {
        Check(IsDottedIpv4(dev->DsIp) && IsMacText(dev->DsMac) && IsIntegerText(dev->DsVer), "only valid answers");
        Check(devs.Count() == 1 && devs.GetDevByPeer(bind) == dev, "the device is registered with its peer");
    } else {
        Check(devs.Count() == 0, "a refused answer adds nothing");
    }
}

void CheckReplies(const QString& text, int params, bool wait)
{
    // This is a global that outlives one run, so it is set from each input; otherwise a result
    // would depend on the input before it and a crash could not be replayed.
    WaitModuleRespond = wait;
    TDevices devs;
    const TUdpBinding bind{QStringLiteral("198.18.0.1"), 48899, QStringLiteral("198.18.0.2"), 48899, 0};
    TDevice* dev =
        devs.AddEx(QStringLiteral("198.18.0.2"), QStringLiteral("0A1B2C3D4E5F"), QString(), QStringLiteral("1"), bind);
    TQueryOrder* query = dev->Orders().AddQuery(QStringLiteral("NAME"));
    for (int i = 0; i < params; ++i)
        query->Params().Add();
    // Both orders carry the same name, so one reply text can concern either of them. Only the
    // query is queued below, which is why it is the only order allowed when waiting.
    TSaveOrder* save = dev->Orders().AddSave(QStringLiteral("NAME"), QStringLiteral("x"));
    query->IncSendNum();
    save->IncSendNum();
    // This holds in one direction only: a reply of the right form may still be refused. The save
    // check below is exact both ways.
    if (query->DecodeRcv(text))
        Check(text.startsWith(QLatin1String("\r\n+OK=")) && text.endsWith(QLatin1String("\r\n")), "query reply form");
    Check(save->DecodeRcv(text) == (text == QLatin1String("\r\n+OK\r\n")), "save reply form");
    dev->Orders().RcvParse(text);
    Check(dev->Orders().sPriorRcv == text, "the last line is remembered");

    // Puts the query into the waiting state before it is queued, whatever the decoding above left
    // there.
    query->OrderStatus = osWaitResult;
    dev->Queue().push_back(query);
    TMultiOrderParse parser(QStringLiteral("NET-IO"));
    const QList<TOrder*> got = parser.GetArrOrder(*dev, text);
    if (wait)
        Check(got.size() <= 1 && (got.isEmpty() || got[0] == query), "waiting: the head alone");
    for (TOrder* o : got) {
        Check(o == query || o == save, "only the device's orders");
        // Both reply checks run on each order returned, whatever its kind, and always with the
        // query's parameter list.
        const TOrderStatus q = parser.GetQueryOrder(*o, query->Params(), o->sNewRcv);
        if (q == osSuccess)
            Check(o->sNewRcv.startsWith(QLatin1String("+OK=")) || o->sNewRcv.startsWith(QLatin1String("+ok=")),
                  "accepted queries begin with +OK=");
        if (parser.GetSaveOrder(*o, o->sNewRcv) == osSuccess)
            Check(o->sNewRcv.toUpper().startsWith(QLatin1String("+OK")), "accepted saves begin with +OK");
    }
    // A reply with more or fewer values than parameters must not grow or shrink the list.
    Check(query->Params().Count() == params, "the parameter count never changes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no mode to read, and size - 1 below would wrap around.
    if (size == 0)
        return 0;
    // For example, a first byte of 0x0D gives 5 parameters and wait = true.
    const int params = data[0] & 7;
    const bool wait = (data[0] & 8) != 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    CheckSplitters(text);
    CheckSearchAnswer(text);
    CheckReplies(text, params, wait);
    return 0;
}
