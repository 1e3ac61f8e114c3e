/*
 * Feeds Modbus reply frames to the dispatcher and checks what it makes of them against the request
 * at the head of the queue. A test binds a model, queues requests, sends the head with a tick and
 * then dispatches replies, looking for the effects in the queue, the grid rows, the IO panel, the
 * recorded view and host calls, and the global state behind G(). A reply is judged only against
 * the head, and only once that head has been sent, so replies must come in the order the requests
 * were queued. An accepted reply sends the next request by itself, while a refusal leaves it for
 * the next tick. Scan replies take another path, chosen by GSerialMode, and need no queued
 * request.
 */
#include "QueueFixture.h"

namespace {

class DispatcherTest : public QueueFixture {
protected:
    // Sends the head (one tick) as the queue does.
    void SendHead() { queue.TimerSendTimer(); }
    // The row is dereferenced without a check, so the name must be one the grid knows.
    QString Row0(const char* row) { return grid.Row(QLatin1String(row))->Value(0); }
};

// The percentage comes from how many requests are left, counting the one being answered. The first
// of 43 replies gives 100 / 43, shown as 2, and the last gives 100. A model without a progress
// count yields -1.
TEST_F(DispatcherTest, ProgressRunsFromTwoToOneHundredOverAKappaNwRead)
{
    Bind(11);
    for (int i = 0; i < 43; ++i)
        EnqueueRead(180);
    // One tick is enough for the whole run: each accepted reply sends the next request, so the
    // loop below always finds a head that waits for its result.
    SendHead();
    for (int i = 0; i < 43; ++i)
        Dispatch(ReadReply(1, 3, Hex("0123")));
    ASSERT_EQ(view.progress.size(), 43);
    EXPECT_EQ(view.progress.first(), 2);
    EXPECT_EQ(view.progress.last(), 100);
    // Each accepted read asks the host for one pause, the last one included.
    EXPECT_EQ(host.pauses, 43);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(TResponseDispatcher::Progress(12, 30), 0); // more requests than counted: not negative
    EXPECT_EQ(TResponseDispatcher::Progress(12, 1), 100);
    EXPECT_EQ(TResponseDispatcher::Progress(42, 1), -1);
}

// Both requests use function 3, so only the amount of data tells their replies apart: 16 registers
// bring 32 bytes, the version register brings 2. Without that check the name bytes would be shown
// as a version and the queue would run one reply behind.
TEST_F(DispatcherTest, LateReplyToATimedOutRequestIsNotTakenForTheNext)
{
    Bind(11);
    EnqueueRowRead("cxMultiEditorRowDevname"); // 16 registers
    EnqueueRead(180);                          // one register, same function code
    for (int i = 0; i < 5; ++i)
        timer.Fire(); // the name request times out, the version request is sent
    ASSERT_EQ(host.serial.size(), 2);
    ASSERT_EQ(queue.Head()->StartAddr, 180);

    QByteArray name(32, '\0');
    name.replace(0, 5, "SIM-1");
    Dispatch(ReadReply(1, 3, name)); // the late reply of the name request
    EXPECT_EQ(queue.Count(), 1);
    // The head must still be waiting, not just queued, or its own reply below would be dropped as
    // one to an unsent request.
    EXPECT_EQ(queue.Head()->Status, osWaitResult);
    EXPECT_FALSE(view.labels.contains("cxLabel1"));
    EXPECT_TRUE(Row0("cxMultiEditorRowDevname").isEmpty());

    Dispatch(ReadReply(1, 3, Hex("0123"))); // its own reply
    EXPECT_TRUE(queue.IsEmpty());
    // The register 0x0123 is read digit by digit: 01, 2 and 3 become V1.2.3.
    EXPECT_EQ(view.labels.value("cxLabel1"), QStringLiteral("MCU Software Version:V1.2.3"));
}

// Each frame is counted once, as what the matching rule made of it: nothing in
// flight, not ours, a refusal, the answer.
TEST_F(DispatcherTest, EveryFrameIsReportedAsHowItWasTaken)
{
    Bind(11);
    Dispatch(ReadReply(7, 3, Hex("0123"))); // nothing queued
    // The second argument is the module address, 7 here, which the replies below must carry as
    // their first byte.
    EnqueueRead(180, 7);
    Dispatch(ReadReply(7, 3, Hex("0123"))); // queued but not sent yet
    SendHead();
    Dispatch(ReadReply(8, 3, Hex("0123"))); // another address
    // 0x83 is function 3 with the top bit set, the Modbus mark of an exception, and 02 is its
    // code. The refusal takes the request off the queue, so a new one has to be queued and sent
    // before an answer can be accepted.
    Dispatch(Reply(Hex("078302")));         // refused
    EnqueueRead(180, 7);
    SendHead();
    Dispatch(ReadReply(7, 3, Hex("0123"))); // the answer
    using K = TReplySeen;
    EXPECT_EQ(host.seen, (QList<K>{K::Unexpected, K::Unexpected, K::Unexpected, K::Exception, K::Accepted}));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(DispatcherTest, RepliesMeantForOtherRequestsLeaveTheHeadWaiting)
{
    Bind(11);
    EnqueueRead(180, 7);
    SendHead();
    // Each frame differs from the expected answer in one respect, such as address, function code
    // or data length, so a rule that stops being checked lets its frame through and the queue
    // count below drops.
    const TrModbusRtuRcv foreign[] = {
        ReadReply(8, 3, Hex("0123")),     // another address
        ReadReply(7, 4, Hex("0123")),     // another function code
        ReadReply(7, 3, Hex("01230456")), // two registers where one was asked
        ReadReply(7, 1, Hex("01")),       // a coil reply
        Reply(Hex("0784"
                  "02")), // exception to another function
        Reply(Hex("0706"
                  "00b3"
                  "0001")), // a write echo
    };
    for (const TrModbusRtuRcv& r : foreign) {
        // Set again on each pass, so that the zero below is the work of this very frame and not
        // left over from the one before.
        G().GTimeoutCount = 3;
        Dispatch(r);
        EXPECT_EQ(G().GTimeoutCount, 0); // any reply shows the line is alive
        ASSERT_EQ(queue.Count(), 1);
        EXPECT_EQ(queue.Head()->Status, osWaitResult);
    }
    // The list holds an exception to function 4. It must not warn the user, as the request in
    // flight uses function 3.
    EXPECT_TRUE(host.warnings.isEmpty());
    EXPECT_TRUE(view.labels.isEmpty());
    Dispatch(ReadReply(7, 3, Hex("0123")));
    EXPECT_TRUE(queue.IsEmpty());
}

// MatchReply compares the reply with the bytes of the request. Reads are matched by function and
// byte count, single writes by the full echo including the value, and multiple writes by start
// address and register count, since their reply carries no data.
TEST_F(DispatcherTest, MatchRulesForEveryFunctionCode)
{
    struct Case {
        const char* request; // frame without CRC
        const char* reply;   // frame without CRC
        TReplyMatch match;
    };
    // Coil replies pack eight coils to a byte, rounded up: 8 coils need 1 byte, 9 need 2.
    // Registers take two bytes each, so a request for 0x10 registers expects 0x20 bytes. An
    // exception must carry the request's own function plus 0x80, so 0x10 is refused by 0x90 and
    // not by 0x83.
    const Case cases[] = {
        {"010100000008", "010101ff", TReplyMatch::Answer},
        {"010100000010", "01010201ff", TReplyMatch::Answer}, // 16 coils: 2 bytes
        {"010100000009", "01010201ff", TReplyMatch::Answer}, // 9 coils: 2 bytes
        {"010100000009", "010101ff", TReplyMatch::Foreign},
        {"010200200004", "01020105", TReplyMatch::Answer},
        {"010310880010",
         "010320"
         "0000000000000000000000000000000000000000000000000000000000000000",
         TReplyMatch::Answer},
        {"010475300001", "01040201ff", TReplyMatch::Answer},
        {"01050002ff00", "01050002ff00", TReplyMatch::Answer},
        {"01050002ff00", "010500020000", TReplyMatch::Foreign},
        {"01050502ff00", "01050002ff00", TReplyMatch::Foreign}, // coil 0x0502 vs 0x0002
        {"010600b30001", "010600b30001", TReplyMatch::Answer},
        {"010600b35555", "010600b30001", TReplyMatch::Foreign},
        {"0110006a0004080000000000000000", "0110006a0004", TReplyMatch::Answer},
        {"0110006a0004080000000000000000", "0110106a0004", TReplyMatch::Foreign},
        {"0110006a0004080000000000000000", "0110006a0002", TReplyMatch::Foreign},
        {"010300b40001", "018302", TReplyMatch::Exception},
        {"0110006a0004080000000000000000", "019004", TReplyMatch::Exception},
        {"0110006a0004080000000000000000", "018302", TReplyMatch::Foreign},
        {"000300b40001", "050302abcd", TReplyMatch::Answer}, // a request to 0 takes any address
    };
    for (const Case& c : cases) {
        // Only the send buffer is filled in, which shows that the match needs no other field of
        // the request to be set.
        TDataBind head;
        head.ToSendBuf = Hex(c.request);
        EXPECT_EQ(TResponseDispatcher::MatchReply(head, Reply(Hex(c.reply))), c.match) << c.request << " " << c.reply;
    }
    // A record without the whole frame is still judged by what it holds.
    TDataBind head;
    head.ToSendBuf = Hex("010600b30001");
    TrModbusRtuRcv bare = Reply(Hex("010600b30001"));
    // With the raw frame gone, the decision has to come from the fields already parsed into the
    // record.
    bare.Frame.clear();
    EXPECT_EQ(TResponseDispatcher::MatchReply(head, bare), TReplyMatch::Answer);
}

TEST_F(DispatcherTest, ExceptionReplyCostsTheRequestAndEmptiesItsRow)
{
    Bind(11);
    // An old value is put in first, so that the empty cell afterwards proves the refusal cleared
    // it.
    grid.Row("cxMultiEditorRowDevname")->SetValue(0, QStringLiteral("old"));
    EnqueueRowRead("cxMultiEditorRowDevname");
    EnqueueRead(180);
    SendHead();
    // The refused request is dropped rather than repeated. Unlike an accepted reply, it does not
    // send the next request, so the serial log stays at one frame.
    Dispatch(Reply(Hex("018302")));
    EXPECT_EQ(host.warnings, QStringList{QStringLiteral("数据异常")});
    EXPECT_TRUE(Row0("cxMultiEditorRowDevname").isEmpty());
    EXPECT_EQ(view.changedRows, QStringList{QStringLiteral("cxMultiEditorRowDevname")});
    ASSERT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.Head()->Status, osUnExecuted); // waits for the next tick
    EXPECT_EQ(host.serial.size(), 1);
    EXPECT_EQ(dispatcher.ExceptionTotal(), 1);
}

TEST_F(DispatcherTest, RefusedCoilWriteTurnsTheSwitchBack)
{
    Bind(11);
    io.SetSwitch(2, true); // shown on after a click that asked for on
    queue.Enqueue(RequestBuilder::WriteCoil(*map.Entry(0), 1, 2, true));
    SendHead();
    // 0x85 refuses function 5. The write asked for on, so the switch must go back to off, or the
    // panel would show a state the module never took.
    Dispatch(Reply(Hex("018503")));
    EXPECT_FALSE(io.SwitchState(2).on);
}

TEST_F(DispatcherTest, RepliesToNothingAreDropped)
{
    Bind(11);
    Dispatch(ReadReply(1, 3, Hex("0123"))); // empty queue
    EnqueueRead(180);
    Dispatch(ReadReply(1, 3, Hex("0123"))); // head not sent yet
    // The second reply would fit the queued request in address, function and length. It is dropped
    // because the request has not gone out, and the request must stay in the queue to be sent
    // later.
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_TRUE(view.labels.isEmpty());
    EXPECT_TRUE(host.warnings.isEmpty());
}

TEST_F(DispatcherTest, WriteAcknowledgements)
{
    Bind(11);
    // Switches count from 1 and coils from 0, so with this entry starting at 0, switch 4 is
    // acknowledged as coil 0003 and switch 6 as coil 0005.
    const TDataBind& coils = *map.Entry(0);
    queue.Enqueue(RequestBuilder::WriteCoil(coils, 1, 4, true));
    queue.Enqueue(RequestBuilder::WriteCoil(coils, 1, 6, false));
    queue.Enqueue(RequestBuilder::WriteRegisters(*grid.Row("cxMultiEditorRowtcpMonitor")->Binding(), 1, Hex("01f6")));
    // Switch 6 starts on, otherwise the acknowledged off write would leave nothing to see.
    io.SetSwitch(6, true);
    SendHead();
    Dispatch(Reply(Hex("01050003ff00")));
    EXPECT_TRUE(io.SwitchState(4).on);
    EXPECT_EQ(queue.Head()->Status, osWaitResult); // the next one went out at once
    Dispatch(Reply(Hex("010500050000")));
    EXPECT_FALSE(io.SwitchState(6).on);
    // This acknowledgement holds just the start address 0x1076 and the count 1. The port 502
    // therefore has to come from the data of the request, 0x01f6, which is still at the head when
    // the reply arrives.
    Dispatch(Reply(Hex("011010760001")));
    EXPECT_EQ(G().GNetPort, 502);
    EXPECT_EQ(view.tcpPortBox, QList<quint16>{502});
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(host.pauses, 0); // writes go on without the read pause
    EXPECT_TRUE(view.progress.isEmpty());
}

TEST_F(DispatcherTest, ReadRepliesFillRowsLabelsAndHandOffs)
{
    Bind(13);
    // With this locale the label captions come out in Chinese, as the checks on cxLabel6 and
    // cxLabel3 expect.
    host.locale = 2052;
    struct Step {
        const char* what;
        std::function<void()> enqueue;
        QByteArray data;
        quint8 code;
    };
    // The replies further down follow this order exactly. Several are of equal length, and a
    // swapped pair would be accepted and decoded by the wrong request's rules.
    EnqueueRowRead("cxMultiEditorRow485Param");
    EnqueueRowRead("cxMultiEditorRowWanIP");
    EnqueueRowRead("cxMultiEditorRowtemperatureCalibration");
    EnqueueRowRead("cxMultiEditorRowtcpMonitor");
    EnqueueRead(181);
    EnqueueRead(106);
    EnqueueRead(4232);
    EnqueueRead(146);
    EnqueueRead(239);
    EnqueueRead(179);
    EnqueueRead(32);
    SendHead();
    Dispatch(ReadReply(1, 3, Hex("0025800b")));
    Dispatch(ReadReply(1, 3, Hex("c0a80102")));
    Dispatch(ReadReply(1, 3, Hex("03e80010")));
    Dispatch(ReadReply(1, 3, Hex("1f90")));
    Dispatch(ReadReply(1, 3, Hex("0231")));
    Dispatch(ReadReply(1, 3, Hex("2506301405090001")));
    QByteArray name(32, '\0');
    // The two characters take three bytes each in UTF-8, which gives the 6. The zero bytes that
    // fill up the 32 must not show in the label.
    name.replace(0, 6, "设备");
    Dispatch(ReadReply(1, 3, name));
    Dispatch(ReadReply(1, 3,
                       Hex("5001"
                           "0203"
                           "3106"
                           "0000")));
    Dispatch(ReadReply(1, 3,
                       Hex("0001"
                           "2710"
                           "4e20")));
    Dispatch(ReadReply(1, 3, Hex("0000")));
    // Inputs are read with function 2, so a reply with code 3 would be foreign here. The byte 05
    // has bits 0 and 2 set, which lights LEDs 1 and 3.
    Dispatch(ReadReply(1, 2, Hex("05")));
    EXPECT_TRUE(queue.IsEmpty());

    const TGridRow* rs485 = grid.Row("cxMultiEditorRow485Param");
    // The speed is in the leading bytes: 0x002580 is 9600. The last byte, 0x0b, supplies the other
    // three cells.
    EXPECT_EQ(rs485->Values(), (QStringList{"9600", "ODD", "8", "1"}));
    EXPECT_EQ(Row0("cxMultiEditorRowWanIP"), QStringLiteral("192.168.1.2"));
    EXPECT_EQ(grid.Row("cxMultiEditorRowtemperatureCalibration")->Values(), (QStringList{"1000", "16"}));
    EXPECT_EQ(Row0("cxMultiEditorRowtcpMonitor"), QStringLiteral("8080"));
    EXPECT_EQ(G().GNetPort, 8080);
    EXPECT_EQ(view.labels.value("cxLabel6"), QStringLiteral("MCU硬件版本:V2.3"));
    EXPECT_EQ(view.labels.value("cxLabelDateTime"), QStringLiteral("2025-06-30 14:05:09 1"));
    EXPECT_EQ(view.labels.value("cxLabel3"), QStringLiteral("设备名称:设备"));
    ASSERT_EQ(view.logic.size(), 1);
    // The reply has no address in it, so the key is the start address of the request. The data
    // splits into 50, 01, 02 and 03, one byte per field, then the word 0x3106, which is 12550.
    EXPECT_EQ(view.logic[0].key, 146);
    EXPECT_EQ(view.logic[0].cmd.input, 0x50);
    EXPECT_EQ(view.logic[0].cmd.output, 1);
    EXPECT_EQ(view.logic[0].cmd.action, 2);
    EXPECT_EQ(view.logic[0].cmd.condition, 3);
    EXPECT_EQ(view.logic[0].cmd.threshold, 12550);
    ASSERT_EQ(view.reports.size(), 1);
    EXPECT_EQ(view.reports[0].start, 239);
    // Report data is handed on undecoded, together with its start address.
    EXPECT_EQ(view.reports[0].data, Hex("000127104e20"));
    EXPECT_TRUE(io.Led(1));
    EXPECT_FALSE(io.Led(2));
    EXPECT_TRUE(io.Led(3));
}

TEST_F(DispatcherTest, MacOfOmegaxGoesToItsLabelAndGMacText)
{
    Bind(19);
    EnqueueRead(30002);
    SendHead();
    // 30002 is 0x7532, and three registers bring the six bytes of the MAC.
    ASSERT_EQ(host.serial.last(), Hex("010475320003"));
    Dispatch(ReadReply(1, 4, Hex("a0b1c2d3e4f5")));
    EXPECT_EQ(view.labels.value("cxLabel24"), QStringLiteral("MAC:A0B1C2D3E4F5"));
    EXPECT_EQ(G().GMacText, QStringLiteral("A0B1C2D3E4F5"));
}

TEST_F(DispatcherTest, ScanRepliesListEachAddressOnce)
{
    Bind(11);
    // In search mode replies are taken as scan results, so nothing is queued or sent in this test.
    G().GSerialMode = smSearch;
    auto scanReply = [](int address, const char* name) {
        // A name reply has 32 data bytes. Names passed in must not be longer, or the array would
        // grow and no longer look like one.
        QByteArray data(32, '\0');
        data.replace(0, int(qstrlen(name)), name);
        return ReadReply(quint8(address), 3, data);
    };
    Dispatch(scanReply(1, "SIM-KAPPA-NW-1"));
    Dispatch(scanReply(1, "SIM-KAPPA-NW-1")); // twice in a row
    Dispatch(scanReply(7, "A-NAME-LONGER-THAN-TWENTY-CHARS"));
    Dispatch(ReadReply(9, 3, Hex("0123"))); // not a name reply
    Dispatch(scanReply(1, "late"));         // a late reply of a listed address
    Dispatch(scanReply(0, "zero"));         // no module answers as 0
    EXPECT_EQ(G().GSerialMode, smSearch);
    // The reply from address 253 ends the scan and puts the serial mode back to normal.
    Dispatch(scanReply(253, "last"));
    EXPECT_EQ(G().GSerialMode, smNormal);
    // Seven replies leave three records, for addresses 1, 7 and 253. The first name heard for an
    // address stays, so "late" does not replace it.
    ASSERT_EQ(scan.RecordCount(), 3);
    EXPECT_EQ(scan.Records()[0].DevID, 1);
    EXPECT_EQ(scan.Records()[0].DevName, QStringLiteral("SIM-KAPPA-NW-1"));
    // Names are cut to their first 20 characters.
    EXPECT_EQ(scan.Records()[1].DevName, QStringLiteral("A-NAME-LONGER-THAN-T"));
    EXPECT_EQ(scan.Records()[2].DevID, 253);
    EXPECT_EQ(view.deviceCounts, (QStringList{"1", "2", "3"}));
}

} // namespace
