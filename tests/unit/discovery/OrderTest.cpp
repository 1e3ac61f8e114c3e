/*
 * Checks the orders on their own, without a queue or a transceiver: the text each kind sends, the
 * replies each accepts, and how a reply is matched to its query. DecodeRcv works on one order and
 * depends on its send count, while RcvParse works on the whole list and remembers the previous
 * text between calls.
 */
#include "discovery/Orders.h"

#include <gtest/gtest.h>

TEST(Order, Encodings)
{
    EXPECT_EQ(TQueryOrder::EncodeToSend("X"), "AT+X\r\n");
    EXPECT_EQ(TSaveOrder::EncodeToSend("X", "a,b"), "AT+X=a,b\r\n");
    EXPECT_EQ(TSearchOrder::EncodeToSend("NET-IO"), "NET-IO");
    EXPECT_EQ(TManagerOrder::EncodeToSend("RESTART"), "AT+RESTART\r\n");
    EXPECT_EQ(TQueryOrder::GetCmdRowName("NAME"), "cxGrid_Cmd_NAME");

    TOrders orders;
    EXPECT_EQ(orders.AddQuery("NAME")->sToSendText, "AT+NAME\r\n");
    EXPECT_EQ(orders.AddManager("RESTART")->sToSendText, "AT+RESTART\r\n");
    TSaveOrder* save = orders.AddSave("NAME", "a b,c");
    EXPECT_EQ(save->sToSendText, "AT+NAME=a b,c\r\n"); // the text goes as given
    save->Params().Add();
    // Two values for one parameter: the second is dropped.
    save->SetCmdParams("NAME", "p,q");
    EXPECT_EQ(save->Params().sParamsChanged(), "p");
    // AddEx returns a general order, and the cast holds because ocSearch was asked for.
    auto* search = static_cast<TSearchOrder*>(orders.AddEx(ocSearch));
    search->SetSearchWord("NET-IO");
    EXPECT_EQ(search->sToSendText, "NET-IO");
    EXPECT_EQ(search->OrderClass, ocSearch);
    EXPECT_EQ(orders.FindQueryCmd("NAME"), orders.Item(0));
    EXPECT_EQ(orders.FindQueryCmd("RESTART"), nullptr); // a management order is no query
}

TEST(Order, ReplyChecks)
{
    TOrders orders;
    TQueryOrder* query = orders.AddQuery("X");
    for (int i = 0; i < 4; ++i)
        query->Params().Add();
    TSaveOrder* save = orders.AddSave("X", "1");
    TManagerOrder* manager = orders.AddManager("RESTART");

    // Nothing is believed before the order was resent once.
    EXPECT_FALSE(query->DecodeRcv("\r\n+OK=a,b,c,d\r\n"));
    EXPECT_FALSE(save->DecodeRcv("\r\n+OK\r\n"));
    // The send count gates DecodeRcv: the same replies refused above are accepted once it is
    // raised.
    query->IncSendNum();
    save->IncSendNum();
    manager->IncSendNum();

    // DecodeRcv wants the line end on both sides and nothing after it, and "+OK" in upper case. It
    // is stricter than the verdicts of TMultiOrderParse, which take "+ok" and need no line ends.
    struct Case {
        TOrder* order;
        QString reply;
        bool accepted;
    } cases[] = {
        {query, "\r\n+OK=a,b,c,d\r\n", true}, {query, "+OK=a,b\r\n", false},  {query, "\r\n+OK=a", false},
        {query, "\r\n+ok=a\r\n", false},      {save, "\r\n+OK\r\n", true},    {save, "+OK", false},
        {save, "\r\n+OK\r\nx", false},        {manager, "\r\n+OK\r\n", true}, {manager, "\r\nERR\r\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.order->DecodeRcv(c.reply), c.accepted) << c.reply.toStdString();
    query->DecodeRcv("\r\n+OK=a,b,c,d\r\n");
    EXPECT_EQ(query->Params().sParamsQueried(), "a,b,c,d");

    TOrders two;
    TQueryOrder* q2 = two.AddQuery("Y");
    q2->Params().Add();
    q2->Params().Add();
    q2->IncSendNum();
    // Surplus values do not spoil the reply: four arrive, two parameters take the first two.
    ASSERT_TRUE(q2->DecodeRcv("\r\n+OK=a,b,c,d\r\n"));
    EXPECT_EQ(q2->Params().sParamsQueried(), "a,b");
}

TEST(Order, LineByLineMatcher)
{
    TOrders orders;
    TQueryOrder* query = orders.AddQuery("VER");
    query->Params().Add();
    query->IncSendNum();
    // RcvParse takes one text per call. The echo is kept in sPriorRcv, and it is what ties the
    // reply in the next call to this query.
    EXPECT_EQ(orders.RcvParse("AT+VER\r\n"), nullptr); // the echo: nothing matched yet
    EXPECT_EQ(orders.sPriorRcv, "AT+VER\r\n");
    EXPECT_EQ(orders.RcvParse("\r\n+OK=1.2\r\n"), query);
    // The reply is stored with its line ends, unlike the trimmed line that GetArrOrder stores.
    EXPECT_EQ(query->sNewRcv, "\r\n+OK=1.2\r\n");
    EXPECT_EQ(query->Params().sParamsQueried(), "1.2");
    EXPECT_EQ(orders.RcvParse("other"), nullptr);
}
