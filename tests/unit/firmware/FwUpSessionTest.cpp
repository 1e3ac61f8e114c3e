/*
 * Drives TFwUpSession through a whole upgrade by hand: Start, then a BOOTP request, then the TFTP
 * read request, then the end of that transfer. The tests call the session's handlers directly,
 * while TFakeSvr only records what the session asks of its server, such as upgrade-mode packets
 * and BOOTP replies. Time moves only when a test changes Now and calls TimerGlbTick, so timeouts
 * are exact. Results are read from the step captions, the error marks, bEnable and the OnFinished
 * callback. Order matters, because a read is granted only once the BOOTP answer has gone out.
 */
#include <gtest/gtest.h>

#include "firmware/FwUpSession.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The upgrade steps against a recording server: no sockets, a clock of our own.
namespace {

// Stands in for the server and keeps what it was asked to do in public lists. The two TFTP
// notifications do nothing here, so a test that needs a read or a transfer end has to call the
// session's own handler.
class TFakeSvr : public ISubject_FwUp {
public:
    void RegisterObserver(IObserver_FwUp* o) override
    {
        // Registering twice keeps a single entry, which matters because UnregisterObserver removes
        // just one.
        if (!Observers.contains(o))
            Observers.append(o);
    }
    void UnregisterObserver(IObserver_FwUp* o) override { Observers.removeOne(o); }
    bool ObserverDevIpExists(const QString& ip) const override
    {
        for (auto* o : Observers)
            if (o->GetDevIp() == ip)
                return true;
        return false;
    }
    void NotifyBootpPkt(const TBootpPacket& p, const TFwBinding& b) override
    {
        // Walks a copy of the list, so an observer that unregisters while handling the packet does
        // not disturb the loop.
        for (auto* o : QList<IObserver_FwUp*>(Observers))
            if (o->bEnable())
                o->HandleBootpPkt(p, b);
    }
    void NotifyReadFile(const TFwPeerInfo&, bool&, std::unique_ptr<QIODevice>&, const void*&) override {}
    void NotifyTftpTransferComplete(bool, const TFwPeerInfo&) override {}
    void TurnToUpMode(const QString& mac, const QString& ip, int index) override { UpMode.append({mac, ip, index}); }
    bool RespondBootp(const QByteArray& buf, int len, int index) override
    {
        // A failed send leaves no trace in Replies, so the size of that list counts only the
        // answers that went out.
        if (!Sends)
            return false;
        Replies.append(buf.left(len));
        ReplyIndexes.append(index);
        return true;
    }
    bool GetbServerActive() const override { return Active; }
    void StopServer() override { Active = false; }
    bool StartServer() override
    {
        Active = Startable;
        return Startable;
    }
    TRichEditCtrl* CreatLogCtrl(ILogPane*) override { return nullptr; }
    QString LastError() const override { return Startable ? QString() : QStringLiteral("port 67 held"); }

    struct TUpMode {
        QString Mac, Ip;
        int Index;
    };
    QList<IObserver_FwUp*> Observers;
    QList<TUpMode> UpMode;
    QList<QByteArray> Replies;
    QList<int> ReplyIndexes;
    bool Active = false;
    bool Startable = true;
    bool Sends = true; // whether a BOOTP reply goes out
};

// Builds a BOOTP request as a boot loader would send it: operation 1, hardware type 1, address
// length 6, the MAC at offset 28 and the firmware tag at offset 44. The MAC must be 6 bytes and
// the tag 4, since replace() would otherwise change the packet's length and shift what follows.
// The defaults match the MAC and the image tag the fixture starts with.
TBootpPacket Request(const QByteArray& mac = QByteArray::fromHex("001A2B3C4D5E"), const QByteArray& tag = "OMGX")
{
    QByteArray b(TBootpPacket::Size, '\0');
    b[0] = 1;
    b[1] = 1;
    b[2] = 6;
    b.replace(28, 6, mac);
    b.replace(44, 4, tag);
    return *TBootpPacket::FromBytes(b);
}

const TFwBinding FromBootLoader{"198.18.0.1", 67, "0.0.0.0", 68, 0};

class FwUpSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The image is the four-byte tag followed by 1000 bytes of body, so a test can tell
        // whether the tag was cut off before sending.
        Image = Dir.filePath("fw.bin");
        Write(Image, "OMGX" + QByteArray(1000, 'z'));
        // The session reads its time from here, so nothing has to sleep. It has to be set before
        // Start, which begins the first countdown.
        S.NowMs = [this] { return Now; };
        S.OnFinished = [this](bool ok, const QString& why) {
            Finished.append(ok);
            Reasons.append(why);
        };
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only Write; the
    // calling test carries on with the file as it was.
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool Start(const QString& mac = "00 1A 2B 3C 4D 5E") { return S.Start(Image, mac, "198.18.0.2", "198.18.0.1", 0); }
    // A read request as the server passes it on: the stream when it was granted.
    std::unique_ptr<QIODevice> Read(const TFwPeerInfo& peer)
    {
        bool grant = false;
        std::unique_ptr<QIODevice> stream;
        S.HandleReadFile(peer, grant, stream);
        // The flag and the stream have to agree: a grant without a stream, or a stream without a
        // grant, fails whichever test made the read.
        EXPECT_EQ(grant, stream != nullptr);
        return grant ? std::move(stream) : nullptr;
    }

    QTemporaryDir Dir;
    QString Image;
    // Declared before S, which holds its address: members are destroyed in reverse order, so the
    // server outlives the session.
    TFakeSvr Svr;
    TFwUpSession S{&Svr};
    qint64 Now = 1000000;
    QList<bool> Finished;
    QStringList Reasons;
};

} // namespace

TEST_F(FwUpSession, StartValidatesItsInputsSilently)
{
    struct Case {
        const char* what;
        QString mac, devIp, svrIp;
        QByteArray image;
        const char* upModeIp; // where the upgrade-mode packet goes; null: no start
    };
    const Case cases[] = {
        {"all good, blanks in the MAC", "00 1A 2B 3C 4D 5E", "198.18.0.2", "198.18.0.1", "OMGXdata", "198.18.0.2"},
        {"leading zeros are decimal", "001A2B3C4D5E", "198.18.0.010", "198.018.000.001", "OMGXdata", "198.18.0.10"},
        {"blanks around the addresses", "001A2B3C4D5E", " 198.18.0.2 ", " 198.18.0.1", "OMGXdata", "198.18.0.2"},
        {"hyphens in the MAC", "00-1A-2B-3C-4D-5E", "198.18.0.2", "198.18.0.1", "OMGXdata", nullptr},
        {"short MAC", "001A2B3C4D", "198.18.0.2", "198.18.0.1", "OMGXdata", nullptr},
        {"bad device IP", "001A2B3C4D5E", "198.18.0.256", "198.18.0.1", "OMGXdata", nullptr},
        {"short device IP", "001A2B3C4D5E", "198.18.2", "198.18.0.1", "OMGXdata", nullptr},
        {"bad local IP", "001A2B3C4D5E", "198.18.0.2", "", "OMGXdata", nullptr},
        {"image shorter than its tag", "001A2B3C4D5E", "198.18.0.2", "198.18.0.1", "OMG", nullptr},
    };
    for (const Case& c : cases) {
        TFakeSvr svr;
        TFwUpSession s(&svr);
        const QString path = Dir.filePath("case.bin");
        Write(path, c.image);
        const bool started = c.upModeIp != nullptr;
        EXPECT_EQ(s.Start(path, c.mac, c.devIp, c.svrIp, 0), started) << c.what;
        EXPECT_EQ(s.bEnable(), started) << c.what;
        ASSERT_EQ(svr.UpMode.size(), started ? 1 : 0) << c.what;
        if (started) {
            EXPECT_EQ(svr.UpMode[0].Ip, QLatin1String(c.upModeIp)) << c.what;
            EXPECT_EQ(s.GetDevIp(), QLatin1String(c.upModeIp)) << c.what;
        }
        // A refused start leaves the steps unmarked too: bad input shows in the return value, not
        // as a failed step.
        for (int i = 0; i < TFwUpSession::StepCount; ++i)
            EXPECT_FALSE(s.StepError(i)) << c.what;
    }
    {
        // An image past the limit is refused before it is read.
        TFakeSvr svr;
        TFwUpSession s(&svr);
        // The limit is inclusive and counts the tag: "OMGX12345" has 9 bytes and is refused,
        // "OMGX1234" has 8 and starts. The second start also shows that a refusal leaves the
        // session usable.
        s.MaxImageBytes = 8;
        const QString path = Dir.filePath("big.bin");
        Write(path, "OMGX12345");
        EXPECT_FALSE(s.Start(path, "001A2B3C4D5E", "198.18.0.2", "198.18.0.1", 0));
        Write(path, "OMGX1234");
        EXPECT_TRUE(s.Start(path, "001A2B3C4D5E", "198.18.0.2", "198.18.0.1", 0));
    }
    TFakeSvr svr;
    TFwUpSession s(&svr);
    EXPECT_FALSE(s.Start(Dir.filePath("missing.bin"), "001A2B3C4D5E", "198.18.0.2", "198.18.0.1", 0));
}

TEST_F(FwUpSession, TheUpModePacketGoesOutAndASecondSessionForTheSameIpDoesNotStart)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(Svr.UpMode.size(), 1);
    // The MAC was typed with blanks between the bytes and arrives here without them.
    EXPECT_EQ(Svr.UpMode[0].Mac, "001A2B3C4D5E");
    EXPECT_EQ(Svr.UpMode[0].Ip, "198.18.0.2");
    EXPECT_EQ(S.FileFlag(), "OMGX");
    // Both sessions share Svr, so the first one's address can be found among its observers. The
    // refusal comes before anything is sent, and the count of upgrade-mode packets stays at 1.
    TFwUpSession second(&Svr);
    EXPECT_FALSE(second.Start(Image, "001A2B3C4D5E", "198.18.0.2", "198.18.0.1", 0));
    EXPECT_EQ(Svr.UpMode.size(), 1);
}

TEST_F(FwUpSession, AServerThatCannotStartSaysWhyInTheHint)
{
    // StartServer now returns false and LastError gives the text that has to reach the hint
    // unchanged. The failure is also reported once through OnFinished, and the session ends up
    // disabled.
    Svr.Startable = false;
    QString hint;
    S.OnHint = [&](const QString& h) { hint = h; };
    EXPECT_FALSE(Start());
    EXPECT_EQ(hint, "port 67 held");
    EXPECT_FALSE(S.bEnable());
    EXPECT_EQ(Finished, QList<bool>{false});
}

TEST_F(FwUpSession, CountDownUsesWholeElapsedSeconds)
{
    ASSERT_TRUE(Start());
    S.TimerGlbTick();
    EXPECT_EQ(S.StepCaption(0), "1. 进入升级状态(30s,请稍等)");
    // 30999 ms is 30 whole seconds, so 30 - 30 leaves 0 s and the step is still waiting. One
    // millisecond more makes it 31, past the limit, and the step fails.
    Now += 30999;
    S.TimerGlbTick();
    EXPECT_EQ(S.StepCaption(0), "1. 进入升级状态(0s,请稍等)");
    EXPECT_FALSE(S.StepError(0));
    Now += 1; // 31 s
    S.TimerGlbTick();
    EXPECT_EQ(S.StepCaption(0), "1. 进入升级状态(超时30s,升级失败)");
    EXPECT_TRUE(S.StepError(0));
    EXPECT_FALSE(S.bEnable());
    EXPECT_EQ(Finished, QList<bool>{false});

    // A step that has run past a minute still times out (the seconds field would read 1 s).
    TFakeSvr svr;
    TFwUpSession late(&svr);
    // Shares the fixture's clock but has its own server, so the step that has just timed out in S
    // plays no part here.
    late.NowMs = [this] { return Now; };
    ASSERT_TRUE(late.Start(Image, "001A2B3C4D5E", "198.18.0.3", "198.18.0.1", 0));
    Now += 61000;
    late.TimerGlbTick();
    EXPECT_TRUE(late.StepError(0));
}

TEST_F(FwUpSession, BootpRequestsAreFilteredAndTheRightOneIsAnswered)
{
    ASSERT_TRUE(Start());
    // Not from a boot loader without an address, or not from port 68: ignored.
    S.HandleBootpPkt(Request(), {"198.18.0.1", 67, "198.18.0.9", 68, 0});
    // The sender has no address, as it should, but its port is 6800 instead of 68, and that alone
    // is enough to be ignored.
    S.HandleBootpPkt(Request(), {"198.18.0.1", 67, "0.0.0.0", 6800, 0});
    EXPECT_TRUE(Svr.Replies.isEmpty());
    // Another module: noted, the wait goes on.
    S.HandleBootpPkt(Request(QByteArray::fromHex("0050C2A0B1C2")), FromBootLoader);
    EXPECT_EQ(S.StepCaption(1), "2. 验证升级信息(MAC不匹配 )");
    EXPECT_FALSE(S.StepError(1));
    EXPECT_TRUE(S.bEnable());
    EXPECT_TRUE(Svr.Replies.isEmpty());

    // The session was started with index 0 and this request arrives on index 1, so a reply sent by
    // the start's index would be caught.
    S.HandleBootpPkt(Request(), {"198.18.0.1", 67, "0.0.0.0", 68, 1});
    ASSERT_EQ(Svr.Replies.size(), 1);
    EXPECT_EQ(Svr.ReplyIndexes, QList<int>{1}); // the binding it came in on
    const TBootpPacket reply = *TBootpPacket::FromBytes(Svr.Replies[0]);
    EXPECT_EQ(reply.ucOp(), 2);
    // The addresses read as one byte per number: C6 12 00 02 is 198.18.0.2. The device's address
    // goes into both the "your" and the client field, the local address into the server field.
    EXPECT_EQ(reply.Addr(TBootpPacket::OfsYIAddr), 0xC6120002u);
    EXPECT_EQ(reply.Addr(TBootpPacket::OfsCIAddr), 0xC6120002u);
    EXPECT_EQ(reply.Addr(TBootpPacket::OfsSIAddr), 0xC6120001u);
    EXPECT_EQ(S.StepCaption(0), "1. 进入升级状态(升级成功，请重新上电)");
    // Step 2 counts down now.
    S.TimerGlbTick();
    EXPECT_EQ(S.StepCaption(1), "2. 验证升级信息(30s,请稍等)");
}

TEST_F(FwUpSession, NoMacCheckAnswersAnyModuleButAWrongTagEndsTheUpgrade)
{
    // The MAC typed below belongs to no module that asks, so the reply can only come from the
    // check being off.
    S.SetNoChkMac(true);
    ASSERT_TRUE(Start("AABBCCDDEEFF"));
    S.HandleBootpPkt(Request(), FromBootLoader);
    EXPECT_EQ(Svr.Replies.size(), 1);

    TFakeSvr svr;
    TFwUpSession tagged(&svr);
    bool ended = false;
    tagged.OnFinished = [&](bool ok, const QString&) { ended = !ok; };
    ASSERT_TRUE(tagged.Start(Image, "001A2B3C4D5E", "198.18.0.2", "198.18.0.1", 0));
    // The MAC matches and only the tag differs, "DLTA" against the image's "OMGX". Unlike a
    // foreign MAC, which leaves the session waiting, this marks step 2 as failed and ends the
    // upgrade without a reply.
    tagged.HandleBootpPkt(Request(QByteArray::fromHex("001A2B3C4D5E"), "DLTA"), FromBootLoader);
    EXPECT_EQ(tagged.StepCaption(1), "2. 验证升级信息(固件标识不匹配)");
    EXPECT_TRUE(tagged.StepError(1));
    EXPECT_FALSE(tagged.bEnable());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(svr.Replies.isEmpty());
}

TEST_F(FwUpSession, TheImageIsGrantedOnlyToTheDeviceAndWithoutItsTag)
{
    ASSERT_TRUE(Start());
    S.HandleBootpPkt(Request(), FromBootLoader);
    ASSERT_EQ(Svr.Replies.size(), 1);
    // The BOOTP answer has gone out, so the address alone is the reason for this refusal. It must
    // not use up the single grant, because the device's own read follows.
    EXPECT_FALSE(Read({"198.18.0.3", 1234}));
    const std::unique_ptr<QIODevice> stream = Read({"198.18.0.2", 1234});
    ASSERT_TRUE(stream);
    // The file holds 1004 bytes and the device receives 1000: the tag serves the check and is not
    // transferred.
    EXPECT_EQ(stream->readAll(), QByteArray(1000, 'z'));
    EXPECT_EQ(S.StepCaption(2), "3. 传输固件(请耐心等待)");

    S.HandleTftpTransferComplete(true, {"198.18.0.3", 1234}); // not ours
    EXPECT_TRUE(S.bEnable());
    S.HandleTftpTransferComplete(true, {"198.18.0.2", 1234});
    EXPECT_FALSE(S.bEnable());
    EXPECT_EQ(S.StepCaption(2), "3. 传输固件(升级成功，请重新上电)");
    EXPECT_EQ(Finished, QList<bool>{true});

    // An image of exactly its tag: nothing to send, the read is refused.
    TFakeSvr svr;
    TFwUpSession bare(&svr);
    const QString tagOnly = Dir.filePath("tag.bin");
    Write(tagOnly, "OMGX");
    // Four bytes are enough for Start and for the tag comparison, so the upgrade gets as far as
    // the read before the missing body stops it.
    ASSERT_TRUE(bare.Start(tagOnly, "001A2B3C4D5E", "198.18.0.2", "198.18.0.1", 0));
    bare.HandleBootpPkt(Request(), FromBootLoader);
    ASSERT_EQ(svr.Replies.size(), 1);
    bool grant = false;
    std::unique_ptr<QIODevice> none;
    bare.HandleReadFile({"198.18.0.2", 1}, grant, none);
    EXPECT_FALSE(grant);
    EXPECT_FALSE(none);
}

TEST_F(FwUpSession, AFailedTransferShowsTheErrorMarkOnStepThree)
{
    ASSERT_TRUE(Start());
    S.HandleBootpPkt(Request(), FromBootLoader);
    // The read has to be granted first, because a transfer end is only listened to when it belongs
    // to the granted peer.
    ASSERT_TRUE(Read({"198.18.0.2", 1}));
    S.HandleTftpTransferComplete(false, {"198.18.0.2", 1});
    EXPECT_EQ(S.StepCaption(2), "3. 传输固件(升级失败)");
    EXPECT_TRUE(S.StepError(2));
    EXPECT_EQ(Finished, QList<bool>{false});
}

// Holding the device's address is not enough: a read is granted only after this
// upgrade's BOOTP answer went out, only once, and only that transfer decides.
TEST_F(FwUpSession, OnlyTheReadAfterTheBootpAnswerIsGrantedAndOnlyItDecides)
{
    struct Case {
        const char* what;
        bool sends;     // the BOOTP answer goes out
        QByteArray mac; // of the module that asks
        bool answered;  // a reply was sent
    };
    const Case cases[] = {
        {"no BOOTP exchange at all", true, {}, false},
        {"the answer could not be sent", false, QByteArray::fromHex("001A2B3C4D5E"), false},
        {"only another module asked", true, QByteArray::fromHex("0050C2A0B1C2"), false},
        {"the module got its answer", true, QByteArray::fromHex("001A2B3C4D5E"), true},
    };
    for (const Case& c : cases) {
        TFakeSvr svr;
        // With Sends off the request is accepted but RespondBootp returns false. The session must
        // then treat the module as unanswered and grant no read.
        svr.Sends = c.sends;
        TFwUpSession s(&svr);
        QList<bool> finished;
        s.OnFinished = [&](bool ok, const QString&) { finished.append(ok); };
        ASSERT_TRUE(s.Start(Image, "001A2B3C4D5E", "198.18.0.2", "198.18.0.1", 0)) << c.what;
        // An empty MAC stands for no request at all, the first case; the others send one with the
        // fixture's tag.
        if (!c.mac.isEmpty())
            s.HandleBootpPkt(Request(c.mac), FromBootLoader);
        EXPECT_EQ(svr.Replies.size(), c.answered ? 1 : 0) << c.what;
        EXPECT_EQ(s.StepCaption(0).contains("升级成功"), c.answered) << c.what;

        // A host holding the device's address asks first.
        bool grant = false;
        std::unique_ptr<QIODevice> stream;
        // Port 3000 matters from here on: when the read is granted, address and port together name
        // the transfer whose end counts.
        s.HandleReadFile({"198.18.0.2", 3000}, grant, stream);
        EXPECT_EQ(grant, c.answered) << c.what;
        EXPECT_EQ(stream != nullptr, c.answered) << c.what;
        if (!c.answered) {
            // Refused, and its end (a transfer of someone else's) decides nothing.
            s.HandleTftpTransferComplete(true, {"198.18.0.2", 3000});
            EXPECT_TRUE(s.bEnable()) << c.what;
            EXPECT_TRUE(finished.isEmpty()) << c.what;
            EXPECT_FALSE(s.StepCaption(2).contains("升级成功")) << c.what;
            continue;
        }
        // Granted once: a second read from the address, from another port, is refused.
        bool again = false;
        std::unique_ptr<QIODevice> second;
        s.HandleReadFile({"198.18.0.2", 3001}, again, second);
        EXPECT_FALSE(again) << c.what;
        // A late BOOTP request does not restart the wait for a read.
        s.HandleBootpPkt(Request(c.mac), FromBootLoader);
        EXPECT_EQ(svr.Replies.size(), 1) << c.what;
        s.TimerGlbTick();
        EXPECT_EQ(s.StepCaption(1), "2. 验证升级信息(升级成功，请重新上电)") << c.what;
        // Only the granted transfer's end counts: not another port's, not a stranger's.
        s.HandleTftpTransferComplete(true, {"198.18.0.2", 3001});
        s.HandleTftpTransferComplete(true, {"198.18.0.3", 3000});
        EXPECT_TRUE(s.bEnable()) << c.what;
        EXPECT_TRUE(finished.isEmpty()) << c.what;
        // The two ends before this one reported success and this one reports failure. A single
        // false in the list therefore proves that neither of them was taken.
        s.HandleTftpTransferComplete(false, {"198.18.0.2", 3000});
        EXPECT_FALSE(s.bEnable()) << c.what;
        EXPECT_EQ(finished, QList<bool>{false}) << c.what;
        EXPECT_EQ(s.StepCaption(2), "3. 传输固件(升级失败)") << c.what;
    }
}

// The image is read when the upgrade starts: what the tag check saw is what is sent,
// whatever happens to the file afterwards.
TEST_F(FwUpSession, TheImageIsReadOnceWhenTheUpgradeStarts)
{
    const QByteArray body = QByteArray(700, 'a') + QByteArray(300, 'b');
    Write(Image, "OMGX" + body);
    struct Case {
        const char* what;
        std::function<void(const QString&)> change;
    };
    const Case cases[] = {
        {"the file shrinks", [](const QString& path) { Write(path, "OMGX" + QByteArray(10, 'c')); }},
        {"the file grows and its tag changes",
         [](const QString& path) { Write(path, "DLTA" + QByteArray(5000, 'd')); }},
        {"the file goes", [](const QString& path) { QFile::remove(path); }},
    };
    for (const Case& c : cases) {
        // The case before has changed or removed the file, so it is written anew before each
        // start.
        Write(Image, "OMGX" + body);
        TFakeSvr svr;
        TFwUpSession s(&svr);
        ASSERT_TRUE(s.Start(Image, "001A2B3C4D5E", "198.18.0.2", "198.18.0.1", 0)) << c.what;
        // The change falls between the start and the BOOTP request, so a session that went back to
        // the file for the tag or for the body would show it.
        c.change(Image);
        s.HandleBootpPkt(Request(), FromBootLoader);
        ASSERT_EQ(svr.Replies.size(), 1) << c.what; // the tag read at the start still matches
        bool grant = false;
        std::unique_ptr<QIODevice> stream;
        s.HandleReadFile({"198.18.0.2", 1}, grant, stream);
        ASSERT_TRUE(grant && stream) << c.what;
        // Measured from the current position, so the stream may hold the whole image and stand
        // just after the tag. What is left has to be the 1000 bytes of the body.
        EXPECT_EQ(stream->size() - stream->pos(), body.size()) << c.what;
        EXPECT_EQ(stream->readAll(), body) << c.what;
    }
}

// Zeros typed in front of the numbers are decimal everywhere the addresses go: the
// BOOTP answer, the check for a second dialog on the same module.
TEST_F(FwUpSession, AddressesTypedWithLeadingZerosAreTheDecimalOnes)
{
    // Read as octal, 010 would be 8 and 018 would not be a number at all. Here they have to come
    // out as 10 and 18.
    ASSERT_TRUE(S.Start(Image, "001A2B3C4D5E", "198.18.0.010", "198.018.000.001", 0));
    EXPECT_EQ(S.GetDevIp(), "198.18.0.10");
    TFwUpSession second(&Svr);
    // Typed in the plain form, this is the same module as the one above. It is found only if the
    // first session keeps its address without the zeros.
    EXPECT_FALSE(second.Start(Image, "001A2B3C4D5E", "198.18.0.10", "198.18.0.1", 0));
    S.HandleBootpPkt(Request(), FromBootLoader);
    ASSERT_EQ(Svr.Replies.size(), 1);
    const TBootpPacket reply = *TBootpPacket::FromBytes(Svr.Replies[0]);
    EXPECT_EQ(reply.Addr(TBootpPacket::OfsYIAddr), 0xC612000Au);
    EXPECT_EQ(reply.Addr(TBootpPacket::OfsSIAddr), 0xC6120001u);
    // The TFTP peer's address comes from the socket, in the plain form.
    EXPECT_TRUE(Read({"198.18.0.10", 1}));
}
