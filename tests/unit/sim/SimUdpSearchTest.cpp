/*
 * Tests the module's UDP side as text in, text out, without opening a socket, and the command line
 * options that switch it on. A TSimAtResponder wraps a fixture's module and answers the search
 * word or AT commands from that module's name, address and state. Answers therefore change when a
 * command renames or restarts the module, and the order of calls within a test matters.
 */
#include "sim/SimUdpSearch.h"
#include "SimTestSupport.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

TEST(SimUdpSearch, AnswersItsSearchWordAndItsAtSet)
{
    TModuleFixture f(13, ssVoltage, 7);
    TSimAtResponder at(*f.module, QHostAddress("198.18.0.2"), "02AABBCC0007");
    int changed = 0;
    at.OnChanged = [&] { ++changed; };
    struct Case {
        QByteArray in;
        // Empty means the responder must stay silent, as opposed to answering ERR.
        QByteArray out;
    } cases[] = {
        {"NET-IO", "198.18.0.2,02AABBCC0007,SIM-LAMDA-NW-7,7"},
        {"omegax.local", ""}, // another model's word
        {"NET-IO\r\n", ""},
        {"AT+NAME\r\n", "\r\n+OK=SIM-LAMDA-NW-7\r\n"},
        {"AT+ADDR\r\n", "\r\n+OK=7\r\n"},
        {"AT+MAC", "\r\n+OK=02AABBCC0007\r\n"},
        {"AT+NAME=hall, \"B\"\r\n", "\r\n+OK\r\n"},
        {"NET-IO", "198.18.0.2,02AABBCC0007,\"hall, \"\"B\"\"\",7"},
        {"AT+NAME=" + QByteArray(33, 'x'), "ERR\r\n"}, // longer than the 16 name registers
        {"AT+BOGUS\r\n", "ERR\r\n"},
        {"hello", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at.Answer(c.in), c.out) << c.in.toStdString();
    // Of all the rows only the accepted rename counts as a change; queries and the refused name do
    // not.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(SimModuleName(*f.module), "hall, \"B\"");

    // The command is still acknowledged, and silence begins with the next message.
    EXPECT_EQ(at.Answer("AT+RESTART\r\n"), "\r\n+OK\r\n");
    EXPECT_TRUE(f.module->Restarting());
    EXPECT_EQ(at.Answer("NET-IO"), ""); // silent while restarting
}

// Search and AT commands are both ignored in the boot loader, and the answer comes back unchanged
// once it is left.
TEST(SimUdpSearch, SilentWhileInTheBootLoader)
{
    TModuleFixture f(13, ssVoltage, 7);
    TSimAtResponder at(*f.module, QHostAddress("198.18.0.2"), "02AABBCC0007");
    f.module->SetInBootLoader(true);
    EXPECT_EQ(at.Answer("NET-IO"), "");
    EXPECT_EQ(at.Answer("AT+NAME\r\n"), "");
    f.module->SetInBootLoader(false);
    EXPECT_EQ(at.Answer("NET-IO"), "198.18.0.2,02AABBCC0007,SIM-LAMDA-NW-7,7");
}

TEST(SimUdpSearch, OnlyEthernetModelsTakeUdp)
{
    // Splits at each space, so it cannot pass an empty argument or one containing a space.
    const auto parse = [](const QString& line) {
        return ParseSimOptions(QStringList{"vekio-sim"} + line.split(' '), 1);
    };
    TSimParseResult r = parse("--model OMEGAX --no-pty --udp 198.18.0.2 --search-port 50000 --mac 02:aa:bb:cc:dd:ee");
    ASSERT_EQ(r.action, TSimParseResult::Run) << qPrintable(r.error);
    EXPECT_TRUE(r.options.udp);
    EXPECT_EQ(r.options.udpHost, QHostAddress("198.18.0.2"));
    EXPECT_EQ(r.options.searchPort, 50000);
    // The MAC is normalised: colons dropped, letters in upper case.
    EXPECT_EQ(r.options.mac, "02AABBCCDDEE");
    EXPECT_EQ(SimSearchWord(*r.options.model), "omegax.local");
    // Covers models refused for UDP, a host that is no address, the broadcast and any-addresses, a
    // short MAC, port 0, and a MAC given without UDP.
    for (const char* bad :
         {"--model KAPPA-CM --udp 198.18.0.2", "--model 18 --udp 198.18.0.2", "--udp host", "--udp 255.255.255.255",
          "--udp 0.0.0.0", "--udp 198.18.0.2 --mac 12345", "--udp 198.18.0.2 --search-port 0", "--mac 02AABBCCDDEE"})
        EXPECT_EQ(parse(bad).action, TSimParseResult::Error) << bad;
    for (int model : {11, 13, 15, 19})
        EXPECT_TRUE(SimModelHasEthernet(*FindSimModel(model)));
    // The default MAC must be repeatable for the same inputs, yet differ between hosts, so that
    // two modules with the same Modbus address can be told apart.
    const QString mac = SimDefaultMac(5, QHostAddress("198.18.0.2"));
    EXPECT_EQ(mac.size(), 12);
    EXPECT_EQ(mac, SimDefaultMac(5, QHostAddress("198.18.0.2")));
    EXPECT_NE(mac, SimDefaultMac(5, QHostAddress("198.18.0.3")));
}

TEST(SimUdpSearch, AReportedAddressAndTheAnswerKindsForTheRealModuleBehaviours)
{
    TModuleFixture f(13, ssVoltage, 7);
    TSimAtResponder at(*f.module, QHostAddress("198.18.0.2"), "02AABBCC0007");
    // The trailing space is deliberate: the reported text must appear in the answer exactly as
    // given, in place of the host address.
    at.SetReportedIp("198.18.0.2 ");
    bool search = false;
    EXPECT_EQ(at.Answer("NET-IO", &search), "198.18.0.2 ,02AABBCC0007,SIM-LAMDA-NW-7,7");
    EXPECT_TRUE(search);
    EXPECT_EQ(at.CurrentSearchAnswer(), "198.18.0.2 ,02AABBCC0007,SIM-LAMDA-NW-7,7");
    // The flag is still true from the search above, so finding it false afterwards shows that
    // Answer clears it for other commands.
    EXPECT_EQ(at.Answer("AT+ADDR\r\n", &search), "\r\n+OK=7\r\n");
    EXPECT_FALSE(search);
    EXPECT_EQ(at.Answer("hello", &search), "");
    EXPECT_FALSE(search);
    at.Answer("AT+RESTART\r\n");
    EXPECT_EQ(at.CurrentSearchAnswer(), ""); // silent while restarting

    // Takes a ready list, unlike a split line, so that the last bad case can pass an empty value.
    const auto parse = [](const QStringList& args) { return ParseSimOptions(QStringList{"vekio-sim"} + args, 1); };
    TSimParseResult r = parse(
        {"--no-pty", "--udp", "198.18.0.2", "--report-ip", "198.18.0.3", "--answer-broadcast", "--late-answer-copy"});
    ASSERT_EQ(r.action, TSimParseResult::Run) << qPrintable(r.error);
    EXPECT_EQ(r.options.reportIp, "198.18.0.3");
    EXPECT_TRUE(r.options.answerBroadcast);
    EXPECT_TRUE(r.options.lateAnswerCopy);
    r = parse({"--no-pty", "--udp", "198.18.0.2"});
    EXPECT_TRUE(r.options.reportIp.isEmpty());
    EXPECT_FALSE(r.options.answerBroadcast || r.options.lateAnswerCopy);
    // The first three options are refused without UDP. The others carry a report address that is
    // empty or holds a comma or quote, characters with a meaning in the comma-separated search
    // answer.
    const QStringList bad[] = {
        {"--report-ip", "198.18.0.3"},
        {"--answer-broadcast"},
        {"--late-answer-copy"},
        {"--no-pty", "--udp", "198.18.0.2", "--report-ip", "1,2"},
        {"--no-pty", "--udp", "198.18.0.2", "--report-ip", "\"x"},
        {"--no-pty", "--udp", "198.18.0.2", "--report-ip", ""},
    };
    for (const QStringList& args : bad)
        EXPECT_EQ(parse(args).action, TSimParseResult::Error) << qPrintable(args.join(' '));
}
