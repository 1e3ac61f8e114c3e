/*
 * Covers the serial port helpers that need no open port: the read interval for a baud rate, the
 * lists of names for the port settings and their way back to enum members, and the removal of
 * characters from text. The last test drives a TCommCtrl that was never opened and reads its
 * messages from a log pane in memory. The results do not depend on which ports the machine has.
 */
#include "link/CommCtrl.h"
#include "log/MemoryLogPane.h"

#include <gtest/gtest.h>

TEST(CommCtrl, ReadIntervalFollowsTheBaudRate)
{
    // The rates sit on both sides of each step, and a limit belongs to the slower group: 9600
    // gives 62 ms, 9601 gives 41. Slower lines get the longer interval.
    const struct {
        quint32 baud;
        int ms;
    } cases[] = {{1200, 62},  {9600, 62},   {9601, 41},   {19200, 41},  {19201, 31},
                 {57600, 31}, {115200, 31}, {115201, 20}, {230400, 20}, {921600, 20}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadIntervalForBaud(c.baud), c.ms) << c.baud;
}

TEST(CommCtrl, NameListsSelectTheValueOrTheDefault)
{
    using Fill = int (*)(QStringList&, int);
    const struct {
        Fill fill;
        QStringList names;
        // A position in the list, not a number of bits: 0 selects _5. Out of range falls back to
        // the default, which is the first entry for parity and stop bits but the last, _8, for
        // byte size.
        int value;
        int index;
    } cases[] = {
        {FillParityNames, {"None", "Odd", "Even", "Mark", "Space"}, 2, 2},
        {FillParityNames, {"None", "Odd", "Even", "Mark", "Space"}, 5, 0},
        {FillByteSizeNames, {"_5", "_6", "_7", "_8"}, 0, 0},
        {FillByteSizeNames, {"_5", "_6", "_7", "_8"}, 9, 3},
        {FillStopBitsNames, {"_1", "_1_5", "_2"}, 1, 1},
        {FillStopBitsNames, {"_1", "_1_5", "_2"}, -1, 0},
    };
    for (const auto& c : cases) {
        // The old entry shows that the list is replaced and not appended to.
        QStringList list{"stale entry"};
        EXPECT_EQ(c.fill(list, c.value), c.index) << c.value;
        EXPECT_EQ(list, c.names);
    }
}

TEST(CommCtrl, NamesTurnBackIntoMembersIgnoringCase)
{
    EXPECT_EQ(StrToParity("NONE"), TParity::None);
    EXPECT_EQ(StrToParity("even"), TParity::Even);
    EXPECT_EQ(StrToParity("Space"), TParity::Space);
    EXPECT_EQ(StrToParity("bogus"), TParity::None);
    EXPECT_EQ(StrToByteSize("_7"), TByteSize::_7);
    EXPECT_EQ(StrToByteSize("8"), TByteSize::_8);
    EXPECT_EQ(StrToStopBits("_1_5"), TStopBits::_1_5);
    EXPECT_EQ(StrToStopBits("_2"), TStopBits::_2);
    // The round trip ties both directions together, so a name changed in only one of them fails
    // here.
    for (TParity p : {TParity::None, TParity::Odd, TParity::Even, TParity::Mark, TParity::Space})
        EXPECT_EQ(StrToParity(ParityToStr(p)), p);
    for (TStopBits s : {TStopBits::_1, TStopBits::_1_5, TStopBits::_2})
        EXPECT_EQ(StrToStopBits(StopBitsToStr(s)), s);
}

TEST(CommCtrl, PortListSelection)
{
    QStringList list{"stale entry"};
    // An unknown or empty name gives -1 here, not a default entry as in the lists above, and the
    // list is filled all the same.
    EXPECT_EQ(FillComNames(list, QString()), -1);
    EXPECT_EQ(list, GetComNames());
    EXPECT_EQ(FillComNames(list, "no such port"), -1);
    // A machine may have no serial port at all, so selecting an existing one is tried only if
    // there is one.
    if (!list.isEmpty()) {
        EXPECT_EQ(FillComNames(list, list.last()), list.size() - 1);
    }
}

TEST(CommCtrl, TrimcharRemovesEveryOccurrence)
{
    EXPECT_EQ(TCommCtrl::trimchar("01 03 00 00", " "), "01030000");
    // The second argument is removed as a whole string, not as a set of characters, and an empty
    // one leaves the text as it is.
    EXPECT_EQ(TCommCtrl::trimchar("a--b--c", "--"), "abc");
    EXPECT_EQ(TCommCtrl::trimchar("abc", ""), "abc");
}

TEST(CommCtrl, ClosedPortRefusesToSendAndStillLogsTheClose)
{
    // Declared before comm so that it is destroyed after it; the log control made below is given a
    // pointer to this pane.
    TMemoryLogPane pane;
    TCommCtrl comm;
    TRichEditCtrl* log = comm.CreatLogCtrl(&pane);
    EXPECT_EQ(log->MsgFontSize, 12);
    EXPECT_EQ(log->DataHexAscType, haHex);
    EXPECT_TRUE(log->Whois.isEmpty());

    EXPECT_FALSE(comm.SendStr("abc"));
    EXPECT_FALSE(comm.SendHexStr("01 0G")); // not hex: refused before sending, nothing logged
    // Closing succeeds and is logged even though nothing was open, and the message names COM1
    // although no port was chosen.
    EXPECT_TRUE(comm.Close());
    EXPECT_FALSE(comm.OpenStatus());
    const QStringList texts = pane.Texts();
    // Fatal, since the lines below index into the list. Messages stand at 1 and 3, each after its
    // header.
    ASSERT_EQ(texts.size(), 4); // header + message, twice
    EXPECT_EQ(texts[1], "Send failure !");
    EXPECT_EQ(pane.Lines()[1].colour, TLogColour::Red);
    EXPECT_EQ(texts[3], "Serial port COM1 closed");
}
