/*
 * Carries a test's request to a simulated module and its answer back. The Pdu builders return a
 * request without address and CRC; Ask adds both, runs the module, checks the framing of the
 * answer and splits it into a TReply. TModuleFixture owns a module with its clock, so that a test
 * needs one object. Framing errors are reported as failures of the calling test.
 */
#pragma once
// Small helpers for the module twin's tests: a scripted clock and request/reply
// plumbing around TSimModule::Process.
#include "link/ModbusRtu.h"
#include "sim/SimClock.h"
#include "sim/SimModule.h"
#include "util/HexText.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Time stands still until a test changes ms, and both readings move together by that amount.
class TScriptedClock : public ISimClock {
public:
    qint64 ms = 0;
    QDateTime wall = QDateTime(QDate(2025, 6, 30), QTime(14, 5, 9));
    qint64 NowMs() const override { return ms; }
    QDateTime LocalNow() const override { return wall.addMSecs(ms); }
};

// EXPECT is used because ASSERT cannot return from a function that has a result.
inline QByteArray Hex(const char* text)
{
    QByteArray out;
    EXPECT_TRUE(HexToBytes(QString::fromLatin1(text), out)) << text;
    return out;
}

// Four registers from 142 begin 10 00 8E 00 04 08, followed by eight data bytes. The byte count is
// a single byte, so at most 127 registers fit.
inline QByteArray Pdu16(quint16 start, const QVector<quint16>& regs)
{
    QByteArray p;
    p.append(char(16));
    p.append(char(start >> 8));
    p.append(char(start & 0xFF));
    p.append(char(0));
    p.append(char(regs.size()));
    p.append(char(2 * regs.size()));
    p.append(RegistersToBytes(regs));
    return p;
}

inline QByteArray PduRead(quint8 fn, quint16 start, quint16 count)
{
    // Address 0 is a placeholder that mid(1) cuts off again; Ask puts the real one in front.
    return BuildReadRequest(0, fn, start, count).mid(1);
}

inline QByteArray Pdu6(quint16 reg, quint16 value)
{
    return BuildWriteSingleRegister(0, reg, value).mid(1);
}

inline QByteArray Pdu5(quint16 coil, bool on)
{
    return BuildWriteSingleCoil(0, coil, on).mid(1);
}

// A reply as the master sees it.
struct TReply {
    // Stays true, with fn 0, when the module gives no answer.
    bool silent = true;
    quint8 address = 0;
    quint8 fn = 0;
    quint8 exception = 0; // for fn with 0x80
    QByteArray data;      // read replies: after the byte count; others: after the code

    QVector<quint16> Registers() const { return BytesToRegisters(data); }
};

inline TReply Ask(TSimModule& m, quint8 address, const QByteArray& pdu)
{
    QByteArray frame;
    frame.append(char(address));
    frame.append(pdu);
    const auto raw = m.Process(AppendCrc(frame));
    TReply r;
    if (!raw)
        return r;
    // The shortest answer is an exception: address, function, code and two CRC bytes.
    EXPECT_GE(raw->size(), 5);
    // The CRC is sent low byte first.
    EXPECT_EQ(CRCCheck(*raw, int(raw->size()) - 2),
              quint8((*raw)[raw->size() - 2]) + 256 * quint8((*raw)[raw->size() - 1]));
    r.silent = false;
    r.address = quint8((*raw)[0]);
    r.fn = quint8((*raw)[1]);
    const QByteArray body = raw->mid(2, raw->size() - 4);
    if (r.fn & 0x80) {
        r.exception = body.isEmpty() ? 0 : quint8(body[0]);
    } else if (r.fn >= 1 && r.fn <= 4) {
        EXPECT_EQ(body.isEmpty() ? -1 : int(quint8(body[0])), body.size() - 1) << "byte count";
        r.data = body.mid(1);
    } else {
        r.data = body;
    }
    return r;
}

// A module with the standard behaviours on a scripted clock.
struct TModuleFixture {
    // Declared before the module, so it outlives the module that was given it.
    TScriptedClock clock;
    std::unique_ptr<TSimModule> module;

    // The model must be one FindSimModel knows, as the result is used unchecked.
    explicit TModuleFixture(int model, TSimSensor sensor = ssCurrent, quint8 address = 1, quint32 seed = 7,
                            bool still = false)
    {
        const TSimModelInfo* info = FindSimModel(model);
        module = std::make_unique<TSimModule>(*info, SpreadSensors(*info, {sensor}), address, clock, seed);
        AddStandardBehaviours(*module, still);
    }
    TReply Ask(const QByteArray& pdu) { return ::Ask(*module, module->Address(), pdu); }
};
