/*
 * Checks how received text is turned into devices and order results. AddNewDev builds a device
 * from a search answer, GetArrOrder decides which orders a text answers and stores the reply line
 * in each, and GetQueryOrder or GetSaveOrder then judges that reply. WaitModuleRespond selects how
 * GetArrOrder matches: against the head of the device's queue, or by the echoed command lines.
 */
#include "discovery/MultiOrderParse.h"

#include <gtest/gtest.h>

namespace {

// WaitModuleRespond is program-wide; each test that turns it off puts it back.
struct TSwitch {
    // The destructor sets true whatever the value was before, so true is the state each test
    // starts from.
    explicit TSwitch(bool on) { WaitModuleRespond = on; }
    ~TSwitch() { WaitModuleRespond = true; }
};

TUdpBinding Bind()
{
    return TUdpBinding{"198.18.0.1", 48899, "198.18.0.2", 48899, 0};
}

} // namespace

TEST(MultiOrderParse, SearchAnswers)
{
    // An answer needs exactly four fields with an integer as the last. "1\r\n" is no integer, so
    // an answer with a line end adds nothing, while a quoted comma stays inside the name.
    struct Case {
        QString text;
        bool added;
        QString name;
    } cases[] = {
        {"192.168.1.20,0A1B2C3D4E5F,M1,1", true, "M1"},
        {"192.168.1.20,0A1B2C3D4E5F,\"M1, hall\",1", true, "M1, hall"},
        {"192.168.1.20,0A1B2C3D4E5F,M 1,7", true, "M 1"},
        {"192.168.1.20,0A1B2C3D4E5F,M1,1\r\n", false, ""},
        {"192.168.1.20,0A1B2C3D4E5F,M1,1,x", false, ""},
        {"192.168.1.20,0A1B2C3D4E5F,M1", false, ""},
        {"NET-IO", false, ""},
        {"ERR", false, ""},
    };
    TMultiOrderParse parser("NET-IO");
    for (const Case& c : cases) {
        TDevices devs;
        TDevice* dev = parser.AddNewDev(devs, c.text, Bind());
        ASSERT_EQ(dev != nullptr, c.added) << c.text.toStdString();
        if (dev) {
            EXPECT_EQ(dev->DsName, c.name);
        }
    }
}

TEST(MultiOrderParse, HeadOfQueueWhenWaitingForTheModule)
{
    TSwitch on(true);
    TMultiOrderParse parser("NET-IO");
    TDevices devs;
    TDevice* dev = devs.AddEx("10.0.0.1", "AAAAAAAAAAAA", "a", "1", Bind());
    TQueryOrder* query = dev->Orders().AddQuery("NAME");
    query->Params().Add();
    EXPECT_TRUE(parser.GetArrOrder(*dev, "\r\n+OK=x\r\n").isEmpty()); // empty queue
    dev->Queue().push_back(query);
    EXPECT_TRUE(parser.GetArrOrder(*dev, "\r\n+OK=x\r\n").isEmpty()); // not sent yet
    // Set by hand here, as no transceiver runs. Only a head in this state can be matched with a
    // reply.
    query->OrderStatus = osWaitResult;
    EXPECT_TRUE(parser.GetArrOrder(*dev, "AT+NAME").isEmpty());     // only the echo
    EXPECT_TRUE(parser.GetArrOrder(*dev, "AT+NAME\r\n").isEmpty()); // with its line end
    const QList<TOrder*> got = parser.GetArrOrder(*dev, "AT+NAME\r\n\r\n+OK=hall 1\r\n");
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], query);
    // The echo and the blank lines are stripped before the reply is stored.
    EXPECT_EQ(query->sNewRcv, "+OK=hall 1");
    EXPECT_EQ(parser.GetQueryOrder(*query, query->Params(), query->sNewRcv), osSuccess);
    // The value "hall 1" splits at its blank, and the single parameter takes only the first part.
    EXPECT_EQ(query->Params().sParamsQueried(), "hall");
    EXPECT_EQ(query->OrderStatus, osSuccess);
}

TEST(MultiOrderParse, LineMatchingWithoutWaiting)
{
    TSwitch off(false);
    TMultiOrderParse parser("NET-IO");
    TDevices devs;
    TDevice* dev = devs.AddEx("10.0.0.1", "AAAAAAAAAAAA", "a", "1", Bind());
    // Neither order is queued or marked as sent: in this mode the echo before each reply names the
    // order.
    TQueryOrder* ver = dev->Orders().AddQuery("VER");
    TQueryOrder* name = dev->Orders().AddQuery("NAME");
    const QList<TOrder*> got = parser.GetArrOrder(*dev, "AT+NAME\r\n+OK=n1\r\nAT+VER\r\n+OK=2.0\r\n");
    ASSERT_EQ(got.size(), 2);
    // Results follow the received text, so NAME comes first although VER was added first.
    EXPECT_EQ(got[0], name);
    EXPECT_EQ(name->sNewRcv, "+OK=n1");
    EXPECT_EQ(got[1], ver);
    EXPECT_EQ(ver->sNewRcv, "+OK=2.0");
    EXPECT_EQ(dev->Orders().sPriorRcv, "+OK=2.0");
}

TEST(MultiOrderParse, QueryAndSaveVerdicts)
{
    TMultiOrderParse parser("NET-IO");
    TOrders orders;
    TQueryOrder* query = orders.AddQuery("X");
    query->Params().Add();
    // The query prefix must be all upper or all lower case, so "+Ok=1" fails.
    struct QueryCase {
        const char* text;
        TOrderStatus status;
    } queries[] = {
        {"+OK=1", osSuccess}, {"+ok=1", osSuccess}, {"+Ok=1", osFailure}, {"ERR", osFailure}, {"", osFailure}};
    for (const QueryCase& c : queries) {
        EXPECT_EQ(parser.GetQueryOrder(*query, query->Params(), c.text), c.status) << c.text;
        EXPECT_EQ(query->OrderStatus, c.status);
    }
    TSaveOrder* save = orders.AddSave("X", "1");
    // A save reply is taken in mixed case too, and with a line end, but not without its plus sign.
    struct SaveCase {
        const char* text;
        TOrderStatus status;
    } saves[] = {{"+OK", osSuccess}, {"+ok", osSuccess}, {"+oK\r\n", osSuccess}, {"OK", osFailure}, {"ERR", osFailure}};
    for (const SaveCase& c : saves) {
        EXPECT_EQ(parser.GetSaveOrder(*save, c.text), c.status) << c.text;
        EXPECT_EQ(save->OrderStatus, c.status);
    }
}
