/*
 * Checks the list of discovered modules: which search answers create an entry, how entries are
 * looked up, and how the checked ones are counted and captioned. An entry carries both the address
 * the module reported and the binding its answer came through, and each has its own look-up.
 * Pointers returned by AddEx serve as the identities that later look-ups are compared with.
 */
#include "discovery/Device.h"

#include <gtest/gtest.h>

namespace {

// The local end and the index 1 are fixed, so tests vary only the peer. The port defaults to
// 48899, which matters where a look-up compares ports.
TUdpBinding Bind(const QString& peer = "198.18.0.2", quint16 peerPort = 48899)
{
    return TUdpBinding{"198.18.0.1", 48899, peer, peerPort, 1};
}

} // namespace

TEST(Devices, AddExAcceptsOnlyWellFormedAnswers)
{
    // The MAC must be twelve hex digits in either case without separators, the address a full
    // dotted IPv4, and the version a plain integer. A line end left on the version is enough to
    // refuse the answer.
    struct Case {
        const char* ip;
        const char* mac;
        const char* ver;
        bool accepted;
    } cases[] = {
        {"192.168.1.20", "0A1B2C3D4E5F", "1", true},       {"192.168.1.20", "0a1b2c3d4e5f", "253", true},
        {"192.168.1.20", "0A:1B:2C:3D:4E:5F", "1", false}, {"192.168.1.20", "0A1B2C3D4E5", "1", false},
        {"192.168.1.20", "0A1B2C3D4E5G", "1", false},      {"192.168.1.256", "0A1B2C3D4E5F", "1", false},
        {"192.168.1", "0A1B2C3D4E5F", "1", false},         {"192.168.1.20", "0A1B2C3D4E5F", "V1.0", false},
        {"192.168.1.20", "0A1B2C3D4E5F", "1\r\n", false},  {"192.168.1.20", "0A1B2C3D4E5F", "", false},
    };
    for (const Case& c : cases) {
        // A new list for each row lets the count show that a refused answer leaves no entry
        // behind.
        TDevices devs;
        TDevice* dev = devs.AddEx(c.ip, c.mac, "M1", c.ver, Bind());
        EXPECT_EQ(dev != nullptr, c.accepted) << c.ip << " " << c.mac << " " << c.ver;
        EXPECT_EQ(devs.Count(), c.accepted ? 1 : 0);
    }
    TDevices devs;
    TDevice* dev = devs.AddEx("192.168.1.20", "0A1B2C3D4E5F", "M1", "1", Bind());
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->DsName, "M1");
    EXPECT_EQ(dev->BindIP(), "198.18.0.1");
    EXPECT_EQ(dev->BindPeerIP(), "198.18.0.2");
    EXPECT_EQ(dev->BindPort(), 48899);
    EXPECT_EQ(dev->BindPeerPort(), 48899);
    EXPECT_EQ(dev->BindIndex(), 1);
    EXPECT_TRUE(dev->PingReply);
    EXPECT_FALSE(dev->DbChecked);
}

TEST(Devices, TheAddressIsStoredTrimmedAndAModuleIsFoundByTheAddressItAnsweredFrom)
{
    TDevices devs;
    // The window looks an address up as the user picked it (trimmed): it must find the
    // module whose answer wrote blanks around it.
    TDevice* blanks = devs.AddEx(" 198.18.0.2 ", "0A1B2C3D4E5F", " hall ", "7", Bind("198.18.0.2"));
    ASSERT_TRUE(blanks);
    EXPECT_EQ(blanks->DsIp, "198.18.0.2");
    EXPECT_EQ(blanks->DsName, " hall "); // the name is the module's own text
    EXPECT_EQ(devs.GetDevByIp("198.18.0.2"), blanks);
    // One that reports an address it does not answer from.
    TDevice* stale = devs.AddEx("198.18.0.3", "0A1B2C3D4E60", "m", "2", Bind("198.18.0.4"));
    EXPECT_EQ(devs.GetDevByIp("198.18.0.3"), stale);
    EXPECT_EQ(devs.GetDevByPeerIp("198.18.0.3"), nullptr);
    EXPECT_EQ(devs.GetDevByPeerIp("198.18.0.4"), stale);
    EXPECT_EQ(devs.GetDevByPeerIp("198.18.0.2"), blanks);
}

TEST(Devices, TheListStopsAtItsBoundKeepingTheOldest)
{
    TDevices devs;
    // Address and MAC repeat while the peer port runs from 1 upwards, and each answer still makes
    // an entry, so AddEx does not merge modules with the same MAC.
    for (int i = 0; i < TDevices::MaxCount; ++i)
        ASSERT_TRUE(devs.AddEx("10.0.0.1", "0A1B2C3D4E5F", "m", "1", Bind("10.0.0.1", quint16(i + 1))));
    EXPECT_TRUE(devs.Full());
    EXPECT_EQ(devs.AddEx("10.0.0.2", "0A1B2C3D4E5F", "new", "1", Bind("10.0.0.2")), nullptr);
    EXPECT_EQ(devs.Count(), TDevices::MaxCount);
    // Port 1 belongs to the first answer, so the refused one pushed nothing out.
    EXPECT_EQ(devs.GetItem(0)->BindPeerPort(), 1);
    EXPECT_EQ(devs.GetDevByPeerIp("10.0.0.2"), nullptr);
    devs.Clear();
    EXPECT_FALSE(devs.Full());
}

TEST(Devices, LookUpsAndSelection)
{
    TDevices devs;
    TDevice* a = devs.AddEx("10.0.0.1", "AAAAAAAAAAAA", "a", "1", Bind("10.0.0.1"));
    TDevice* b = devs.AddEx("10.0.0.2", "BBBBBBBBBBBB", "b", "2", Bind("10.0.0.2"));
    TDevice* c = devs.AddEx("10.0.0.3", "CCCCCCCCCCCC", "c", "3", Bind("10.0.0.3", 5000));
    // GetDevByPeer needs both address and port to match. The third module answered from port 5000,
    // so the default 48899 misses it.
    EXPECT_EQ(devs.GetDevByPeer(Bind("10.0.0.2")), b);
    EXPECT_EQ(devs.GetDevByPeer(Bind("10.0.0.3")), nullptr); // the port differs
    EXPECT_EQ(devs.GetDevByPeer(Bind("10.0.0.3", 5000)), c);
    EXPECT_EQ(devs.GetDevByMac("AAAAAAAAAAAA"), a);
    // The MAC look-up is case sensitive, although AddEx accepts lower case digits.
    EXPECT_EQ(devs.GetDevByMac("aaaaaaaaaaaa"), nullptr);
    EXPECT_EQ(devs.GetDevByIp("10.0.0.3"), c);

    EXPECT_EQ(devs.SelectedCount(), 0);
    EXPECT_EQ(devs.GetSelectedItem(0), nullptr);
    EXPECT_EQ(TDevices::GetDevsRowCaption(devs), "");
    // DbChecked is the selection mark. One checked module is captioned by its MAC alone, several
    // by the first and last.
    b->DbChecked = true;
    EXPECT_EQ(TDevices::GetDevsRowCaption(devs), " [ BBBBBBBBBBBB ]");
    a->DbChecked = true;
    c->DbChecked = true;
    EXPECT_EQ(devs.SelectedCount(), 3);
    // The index counts checked modules in list order, not in the order they were checked: b was
    // marked first, yet c is at index 2.
    EXPECT_EQ(devs.GetSelectedItem(2), c);
    EXPECT_EQ(devs.GetSelectedItem(3), nullptr);
    EXPECT_EQ(TDevices::GetDevsRowCaption(devs), " [ AAAAAAAAAAAA .. CCCCCCCCCCCC ]");
    EXPECT_EQ(TDevices::GetDevsRowName(devs), "cxGrid_Devs_SelectedCount");

    EXPECT_EQ(TDevice::GetDevRowName("0A1B"), "cxGrid_Dev_0A1B");
    EXPECT_EQ(TDevice::GetMacByRowName("cxGrid_Dev_0A1B"), "0A1B");
    EXPECT_EQ(TDevice::GetDevRowCaption(""), "");
    EXPECT_EQ(TDevice::GetDevRowCaption("0A1B"), "[ 0A1B ]");
    devs.Clear();
    EXPECT_EQ(devs.Count(), 0);
}
