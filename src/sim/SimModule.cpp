/*
 * Answers Modbus RTU requests for one simulated module. Process checks the frame, brings the
 * module up to the clock's time and hands the bare PDU to HandlePdu, which picks a handler by
 * function code. Reads come straight from the register bank, while writes go through Store, where
 * the behaviours can refuse before the bank changes and react afterwards. A restart is just a
 * deadline on the clock, and it completes when Advance next runs after that time.
 */
#include "SimModule.h"

#include "SimRegisterTables.h"
#include "link/ModbusRtu.h"

namespace {

// Joins two bytes, high byte first: 0x01 0x2C gives 300. The quint8 casts stop a byte above 0x7F
// from being sign-extended. The caller must make sure that i + 1 is inside the array.
quint16 Word(const QByteArray& b, int i)
{
    return quint16(quint8(b[i]) << 8 | quint8(b[i + 1]));
}

void AppendWord(QByteArray& b, quint16 w)
{
    b.append(char(w >> 8));
    b.append(char(w & 0xFF));
}

// The top bit of the function code marks a refusal, so function 3 comes back as 0x83 followed by
// the code.
QByteArray Exception(quint8 function, quint8 code)
{
    QByteArray r;
    r.append(char(function | 0x80));
    r.append(char(code));
    return r;
}

// Protocol limits of the quantities in one write request.
constexpr int MaxWriteBits = 1968;
constexpr int MaxWriteRegisters = 123;

} // namespace

// The model and the clock are kept by reference, so both must outlive the module.
TSimModule::TSimModule(const TSimModelInfo& model, const TSimSensors& sensors, quint8 address, const ISimClock& clock,
                       quint32 seed, const QByteArray& name)
    : FModel(model), FSensors(sensors), FFactoryAddress(address), FAddress(address), FClock(clock), FRandom(seed)
{
    DeclareSimRegisters(FBank, model, sensors, address, name);
    // This must follow the declaration above, because it copies the setting registers out of the
    // bank to serve as the factory defaults.
    FFactory = FBank.Snapshot(TSimSpace::HoldingRegisters, TSimRole::Setting);
}

TSimModule::~TSimModule() = default;

// Takes ownership. The order of adding is the order in which behaviours advance, check writes and
// react to them.
void TSimModule::AddBehaviour(std::unique_ptr<ISimBehaviour> behaviour)
{
    FBehaviours.push_back(std::move(behaviour));
}

bool TSimModule::SupportsFunction(quint8 code) const
{
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 15:
    case 16: return true;
    case 4: return FModel.layout == TSimLayout::Omegax; // only model 19 has input registers
    default: return false;
    }
}

void TSimModule::Note(const QString& text) const
{
    if (OnEvent)
        OnEvent(text);
}

void TSimModule::Advance()
{
    const qint64 now = FClock.NowMs();
    // A deadline of -1 means no restart is pending. The restart is finished before the behaviours
    // run, so they already see the new address and any cleared outputs.
    if (FRestartUntil >= 0 && now >= FRestartUntil)
        FinishRestart();
    for (const auto& b : FBehaviours)
        b->Advance(*this, now);
}

std::optional<QByteArray> TSimModule::Process(const QByteArray& frame)
{
    const int n = int(frame.size());
    // Four bytes are the least a frame can have: address, function code and two CRC bytes.
    if (n < 4)
        return std::nullopt;
    // The CRC travels low byte first, unlike the register words in the PDU.
    if (CRCCheck(frame, n - 2) != quint8(frame[n - 2]) + 256 * quint8(frame[n - 1]))
        return std::nullopt;
    // Advancing before the silence test lets a restart whose time has passed finish now, so this
    // very request can be answered, perhaps at the new address.
    Advance();
    if (Restarting() || FInBootLoader)
        return std::nullopt;
    const quint8 address = quint8(frame[0]);
    // Drops the address and the CRC: an 8-byte frame leaves a 5-byte PDU. At least the function
    // code remains, so the index below is valid.
    const QByteArray pdu = frame.mid(1, n - 3);
    if (address == 0) {
        // Broadcast: writes are carried out, nobody answers.
        const quint8 fn = quint8(pdu[0]);
        if (fn == 5 || fn == 6 || fn == 15 || fn == 16)
            HandlePdu(pdu);
        return std::nullopt;
    }
    if (address != FAddress)
        return std::nullopt;
    QByteArray reply;
    reply.append(char(address));
    reply.append(HandlePdu(pdu));
    return AppendCrc(reply);
}

QByteArray TSimModule::HandlePdu(const QByteArray& pdu)
{
    if (pdu.isEmpty())
        return Exception(0, seIllegalFunction);
    const quint8 fn = quint8(pdu[0]);
    if (!SupportsFunction(fn))
        return Exception(fn, seIllegalFunction);
    switch (fn) {
    case 1: return ReadBits(TSimSpace::Coils, pdu);
    case 2: return ReadBits(TSimSpace::DiscreteInputs, pdu);
    case 3: return ReadRegisters(TSimSpace::HoldingRegisters, pdu);
    case 4: return ReadRegisters(TSimSpace::InputRegisters, pdu);
    case 5: return WriteSingleCoil(pdu);
    case 6: return WriteSingleRegister(pdu);
    case 15: return WriteMultipleCoils(pdu);
    // Function 16 alone can get here, since SupportsFunction has turned away the codes without a
    // case.
    default: return WriteMultipleRegisters(pdu);
    }
}

quint8 TSimModule::CheckRead(TSimSpace space, quint16 start, int count, int limit) const
{
    // The count is judged before the address, so a request wrong in both gets the illegal value
    // code.
    if (count < 1 || count > limit)
        return seIllegalValue;
    if (FBank.Has(space, start, count))
        return seNone;
    // A merged read: holes inside it read as 0 when both of its ends are mapped.
    const bool inside = int(start) + count <= 0x10000;
    // With registers 10 and 12 mapped and 11 not, a read of 3 from 10 passes. The inside test
    // keeps the end address from wrapping: 65535 with count 2 ends at 65537, beyond 0x10000.
    if (FReadRules.fillGaps && inside && FBank.Has(space, start, 1) && FBank.Has(space, quint16(start + count - 1), 1))
        return seNone;
    return seIllegalAddress;
}

QByteArray TSimModule::ReadBits(TSimSpace space, const QByteArray& pdu)
{
    const quint8 fn = quint8(pdu[0]);
    if (pdu.size() != 5)
        return Exception(fn, seIllegalValue);
    const quint16 start = Word(pdu, 1);
    const int count = Word(pdu, 3);
    // The module's own limit can narrow the protocol's limit but not widen it.
    if (const quint8 code = CheckRead(space, start, count, qMin(FReadRules.maxBits, TSimReadRules::ProtocolMaxBits)))
        return Exception(fn, code);
    QByteArray r;
    r.append(char(fn));
    // Rounds up to whole bytes, so 10 bits take 2. The first address goes into bit 0 of the first
    // byte, and the unused high bits of the last byte stay 0.
    const int bytes = (count + 7) / 8;
    r.append(char(bytes));
    QByteArray bits(bytes, '\0');
    for (int i = 0; i < count; ++i)
        if (FBank.Get(space, quint16(start + i)))
            bits[i / 8] = char(quint8(bits[i / 8]) | (1 << (i % 8)));
    r.append(bits);
    return r;
}

QByteArray TSimModule::ReadRegisters(TSimSpace space, const QByteArray& pdu)
{
    const quint8 fn = quint8(pdu[0]);
    if (pdu.size() != 5)
        return Exception(fn, seIllegalValue);
    const quint16 start = Word(pdu, 1);
    const int count = Word(pdu, 3);
    const int limit = qMin(FReadRules.maxRegisters, TSimReadRules::ProtocolMaxRegisters);
    if (const quint8 code = CheckRead(space, start, count, limit))
        return Exception(fn, code);
    QByteArray r;
    r.append(char(fn));
    r.append(char(2 * count));
    for (quint16 v : FBank.Read(space, start, count))
        AppendWord(r, v);
    return r;
}

// All behaviours are asked before anything is stored, so a refused write leaves the bank as it
// was. The first non-zero code ends the round and becomes the exception.
quint8 TSimModule::Store(TSimSpace space, quint16 start, const QVector<quint16>& values)
{
    for (const auto& b : FBehaviours)
        if (const quint8 code = b->CheckWrite(*this, space, start, values))
            return code;
    FBank.Write(space, start, values);
    const qint64 now = FClock.NowMs();
    for (const auto& b : FBehaviours)
        b->AfterWrite(*this, space, start, values, now);
    // Called after the behaviours have reacted, so a listener also finds what they changed.
    if (OnChanged)
        OnChanged();
    return seNone;
}

QByteArray TSimModule::WriteSingleCoil(const QByteArray& pdu)
{
    if (pdu.size() != 5)
        return Exception(5, seIllegalValue);
    const quint16 coil = Word(pdu, 1);
    const quint16 value = Word(pdu, 3);
    // A coil accepts just these two words for on and off; the bank holds them as 1 and 0.
    if (value != 0xFF00 && value != 0x0000)
        return Exception(5, seIllegalValue);
    if (!FBank.Writable(TSimSpace::Coils, coil, 1))
        return Exception(5, seIllegalAddress);
    if (const quint8 code = Store(TSimSpace::Coils, coil, {quint16(value ? 1 : 0)}))
        return Exception(5, code);
    // A successful single write is confirmed by echoing the request.
    return pdu;
}

QByteArray TSimModule::WriteSingleRegister(const QByteArray& pdu)
{
    if (pdu.size() != 5)
        return Exception(6, seIllegalValue);
    const quint16 reg = Word(pdu, 1);
    if (!FBank.Writable(TSimSpace::HoldingRegisters, reg, 1))
        return Exception(6, seIllegalAddress);
    if (const quint8 code = Store(TSimSpace::HoldingRegisters, reg, {Word(pdu, 3)}))
        return Exception(6, code);
    return pdu;
}

QByteArray TSimModule::WriteMultipleCoils(const QByteArray& pdu)
{
    if (pdu.size() < 6)
        return Exception(15, seIllegalValue);
    const quint16 start = Word(pdu, 1);
    const int count = Word(pdu, 3);
    const int bytes = quint8(pdu[5]);
    // The byte count must agree with both the coil count and the PDU's size: 10 coils need 2 data
    // bytes and a PDU of 8. The unpacking loop below relies on this to stay inside the data.
    if (count < 1 || count > MaxWriteBits || bytes != (count + 7) / 8 || pdu.size() != 6 + bytes)
        return Exception(15, seIllegalValue);
    if (!FBank.Writable(TSimSpace::Coils, start, count))
        return Exception(15, seIllegalAddress);
    QVector<quint16> values(count);
    // Unpacks low bit first: the tenth coil, i = 9, is bit 1 of the second data byte.
    for (int i = 0; i < count; ++i)
        values[i] = (quint8(pdu[6 + i / 8]) >> (i % 8)) & 1;
    if (const quint8 code = Store(TSimSpace::Coils, start, values))
        return Exception(15, code);
    // The confirmation repeats function code, start and count without the data.
    return pdu.left(5);
}

QByteArray TSimModule::WriteMultipleRegisters(const QByteArray& pdu)
{
    if (pdu.size() < 6)
        return Exception(16, seIllegalValue);
    const quint16 start = Word(pdu, 1);
    const int count = Word(pdu, 3);
    const int bytes = quint8(pdu[5]);
    // The limit of 123 registers makes 246 bytes, which still fits the one-byte count.
    if (count < 1 || count > MaxWriteRegisters || bytes != 2 * count || pdu.size() != 6 + bytes)
        return Exception(16, seIllegalValue);
    if (!FBank.Writable(TSimSpace::HoldingRegisters, start, count))
        return Exception(16, seIllegalAddress);
    if (const quint8 code = Store(TSimSpace::HoldingRegisters, start, BytesToRegisters(pdu.mid(6))))
        return Exception(16, code);
    return pdu.left(5);
}

// Only sets the deadline; calling it again during a restart pushes the end further out.
void TSimModule::Restart()
{
    FRestartUntil = FClock.NowMs() + RestartMs;
    Note(QStringLiteral("restarting (silent for %1 ms)").arg(RestartMs));
}

void TSimModule::FinishRestart()
{
    FRestartUntil = -1;
    const quint16 wanted = FBank.Get(TSimSpace::HoldingRegisters, FModel.addressRegister());
    // A value outside 1 to 253 leaves the module at its old address, so it stays reachable.
    if (wanted >= 1 && wanted <= 253 && wanted != FAddress) {
        FAddress = quint8(wanted);
        Note(QStringLiteral("restarted, answers at address %1 now").arg(wanted));
    } else {
        Note(QStringLiteral("restarted"));
    }
    // Output keeping 3 ("never keep") clears the outputs on every restart.
    const quint16 keepReg = FModel.layout == TSimLayout::Omegax ? SimReg::OutputKeepOmegax : SimReg::OutputKeep;
    if (FBank.Get(TSimSpace::HoldingRegisters, keepReg) == 3) {
        // Goes directly to the bank instead of through Store, so no behaviour can refuse the
        // clearing or react to it.
        FBank.Write(TSimSpace::Coils, FModel.doStart(), QVector<quint16>(FModel.doCount, 0));
        if (OnChanged)
            OnChanged();
    }
}

// Unlike FactoryReset this starts no restart, so the module goes on answering at its present
// address.
void TSimModule::RestoreDefaults()
{
    FBank.Restore(TSimSpace::HoldingRegisters, TSimRole::Setting, FUserDefaults ? *FUserDefaults : FFactory);
    Note(FUserDefaults ? QStringLiteral("settings restored from the saved defaults")
                       : QStringLiteral("settings restored to factory defaults"));
}

void TSimModule::FactoryReset()
{
    // The saved defaults are dropped as well, so a later RestoreDefaults falls back to the factory
    // set.
    FUserDefaults.reset();
    FBank.Restore(TSimSpace::HoldingRegisters, TSimRole::Setting, FFactory);
    Note(QStringLiteral("factory reset"));
    Restart();
}

// Takes the same registers as the factory snapshot, so either set can be restored in the same way.
void TSimModule::SaveAsDefaults()
{
    FUserDefaults = FBank.Snapshot(TSimSpace::HoldingRegisters, TSimRole::Setting);
    Note(QStringLiteral("current settings saved as defaults"));
}
