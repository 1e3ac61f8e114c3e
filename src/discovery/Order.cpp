/*
 * Builds the text each kind of order sends and checks replies in their raw framing. The setters
 * store the command word and sToSendText together, so the two stay in step; DecodeRcv reports
 * acceptance by its return value and leaves OrderStatus alone.
 */
#include "discovery/Order.h"

namespace {

const QString OkReply = QStringLiteral("\r\n+OK\r\n");

} // namespace

void TSearchOrder::SetSearchWord(const QString& word)
{
    FsSearchWord = word;
    sToSendText = EncodeToSend(word);
}

QString TQueryOrder::EncodeToSend(const QString& cmdWord)
{
    return QStringLiteral("AT+") + cmdWord + QStringLiteral("\r\n");
}

QString TQueryOrder::GetCmdRowName(const QString& cmdWord)
{
    return QStringLiteral("cxGrid_Cmd_") + cmdWord;
}

void TQueryOrder::SetCmdWord(const QString& word)
{
    FsCmdWord = word;
    sToSendText = EncodeToSend(word);
}

bool TQueryOrder::DecodeRcv(const QString& text)
{
    if (!CanDecode(text))
        return false;
    // The line breaks are part of the match: "\r\n+OK=1,2\r\n" gives 1 and 2, but the same text
    // without them is refused and the queried values stay.
    if (!text.startsWith(QLatin1String("\r\n+OK=")) || !text.endsWith(QLatin1String("\r\n")))
        return false;
    QString rest = text;
    rest.remove(QStringLiteral("\r\n+OK="));
    rest.remove(QLatin1Char('\r'));
    rest.remove(QLatin1Char('\n'));
    FParams.SetValues(ovQueried, rest);
    return true;
}

QString TSaveOrder::EncodeToSend(const QString& cmdWord, const QString& params)
{
    return QStringLiteral("AT+") + cmdWord + QLatin1Char('=') + params + QStringLiteral("\r\n");
}

void TSaveOrder::SetCmdParams(const QString& cmdWord, const QString& params)
{
    FsCmdWord = cmdWord;
    // Fills only parameters already added; with none, the values still go into the text but are
    // not kept here.
    FParams.SetValues(ovChanged, params);
    sToSendText = EncodeToSend(cmdWord, params);
}

bool TSaveOrder::DecodeRcv(const QString& text)
{
    return CanDecode(text) && text == OkReply;
}

void TManagerOrder::SetCmdWord(const QString& word)
{
    FsCmdWord = word;
    sToSendText = EncodeToSend(word);
}

bool TManagerOrder::DecodeRcv(const QString& text)
{
    return CanDecode(text) && text == OkReply;
}
