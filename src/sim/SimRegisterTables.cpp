/*
 * Turns constant tables of register ranges into the address map of one simulated module. Each
 * table row names a start, a length, a role and a recipe for the first values; for the classic
 * layout a bit mask also picks the models that have the range. DeclareSimRegisters chooses the
 * table by layout, DeclareAll walks it and hands each matching row to the bank, and InitialValues
 * expands the recipe with the module's address and device name. Inputs, coils and, for the other
 * layout, the fixed facts in input registers follow from the model data.
 */
#include "SimRegisterTables.h"

namespace {

// Model sets as bit masks, bit (number - 11).
constexpr quint32 M(std::initializer_list<int> numbers)
{
    // Model 11 is bit 0 and model 18 is bit 7, so M({13, 14}) gives 4 | 8 = 12. A number below 11
    // would make the shift count negative, which a constant expression rejects at compile time.
    quint32 m = 0;
    for (int n : numbers)
        m |= 1u << (n - 11);
    return m;
}
constexpr quint32 All = M({11, 12, 13, 14, 15, 16, 17, 18});
constexpr quint32 To17 = M({11, 12, 13, 14, 15, 16, 17});
// Wifi is 0x15 and Cellular 0x6A: they share no bit and together make To17, so each model from 11
// to 17 gets exactly one of the two groups of network registers.
constexpr quint32 Wifi = M({11, 13, 15});
constexpr quint32 Cellular = M({12, 14, 16, 17});
constexpr quint32 Lamda = M({13, 14});
constexpr quint32 Delta = M({17, 18});
constexpr quint32 LamdaDelta = Lamda | Delta;
constexpr quint32 Logic = M({11, 12, 13, 14, 17, 18});

// How a range gets its first values.
enum class Init {
    Zero,
    Number,  // every register := n
    Words,   // the first registers := w0, w1, w2 (rest 0)
    Text,    // `text`, padded with zero bytes
    Ip,      // n as a.b.c.d in two registers
    HostIp,  // 192.168.1.<address>
    Name,    // "SIM-<MODEL>-<address>"
    Address, // the module's Modbus address
};

// One table row. Rows are filled by position, so the field order is part of the table format: a
// Words row has to write 0 and "" for n and text before it reaches w0. Fields left out at the end
// keep their defaults.
struct Decl {
    quint16 start;
    int count;
    TSimRole role;
    quint32 models; // classic models only; ignored in the model 19 table
    const char* what;
    Init init;
    quint32 n = 0;
    const char* text = "";
    quint16 w0 = 0, w1 = 0, w2 = 0;
};

constexpr quint32 Ip(int a, int b, int c, int d)
{
    // Each part is widened to unsigned before the shift, because 192 << 24 does not fit a signed
    // 32-bit int. Ip(192, 168, 1, 254) gives 0xC0A801FE; a part above 255 would spill into its
    // neighbour.
    return quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | quint32(d);
}

constexpr TSimRole Set = TSimRole::Setting;

// Holding registers of models 11..18.
const Decl ClassicHolding[] = {
    // Socket (TCP client) and registration package
    {4163, 1, Set, To17, "registration package choice", Init::Number, 4},
    {4181, 32, Set, To17, "tcpc remote address", Init::Text, 0, "192.168.1.10"},
    {4213, 1, Set, To17, "tcpc remote port", Init::Number, 502},
    {4302, 1, Set, To17, "registration package sending", Init::Number, 1},
    {4282, 20, Set, To17, "custom registration package", Init::Zero},
    {4214, 1, Set, Wifi, "tcps/udps listening port", Init::Number, SimTcpPort},
    // WiFi
    {4216, 8, Set, Wifi, "username", Init::Text, 0, "admin"},
    {4224, 8, Set, Wifi, "password", Init::Zero},
    {4129, 1, Set, Wifi, "wifi AP/STA", Init::Number, 1},
    {4130, 16, Set, Wifi, "AP SSID", Init::Name},
    {4146, 16, Set, Wifi, "AP password", Init::Zero},
    {4250, 16, Set, Wifi, "STA SSID", Init::Zero},
    {4266, 16, Set, Wifi, "STA password", Init::Zero},
    // WAN/LAN
    {4162, 1, Set, Wifi, "WAN/LAN", Init::Number, 1},
    {4170, 1, Set, Wifi, "WAN IP mode", Init::Number, 2},
    {4171, 2, Set, Wifi, "WAN IP", Init::HostIp},
    {4173, 2, Set, Wifi, "WAN netmask", Init::Ip, Ip(255, 255, 255, 0)},
    {4175, 2, Set, Wifi, "WAN gateway", Init::Ip, Ip(192, 168, 1, 254)},
    {4164, 2, Set, Wifi, "LAN IP", Init::Ip, Ip(192, 168, 4, 1)},
    {4166, 2, Set, Wifi, "LAN netmask", Init::Ip, Ip(255, 255, 255, 0)},
    {4177, 2, Set, Wifi, "DNS 1", Init::Ip, Ip(192, 168, 1, 254)},
    // APN
    {4096, 11, Set, Cellular, "APN", Init::Text, 0, "CMNET"},
    {4107, 11, Set, Cellular, "APN user", Init::Zero},
    {4118, 11, Set, Cellular, "APN password", Init::Zero},
    // Calibration: slope and offset
    {183, 2, Set, Lamda, "temperature calibration", Init::Words, 0, "", 1000, 0},
    {199, 2, Set, LamdaDelta, "voltage 1 calibration", Init::Words, 0, "", 1000, 0},
    {201, 2, Set, LamdaDelta, "voltage 2 calibration", Init::Words, 0, "", 1000, 0},
    {203, 2, Set, Delta, "voltage 3 calibration", Init::Words, 0, "", 1000, 0},
    {205, 2, Set, Delta, "voltage 4 calibration", Init::Words, 0, "", 1000, 0},
    {215, 2, Set, LamdaDelta, "current 1 calibration", Init::Words, 0, "", 1000, 0},
    {217, 2, Set, LamdaDelta, "current 2 calibration", Init::Words, 0, "", 1000, 0},
    {219, 2, Set, Delta, "current 3 calibration", Init::Words, 0, "", 1000, 0},
    {221, 2, Set, Delta, "current 4 calibration", Init::Words, 0, "", 1000, 0},
    // MCU
    {4232, 16, Set, All, "device name", Init::Name},
    {174, 2, Set, All, "RS485 line settings", Init::Words, 0, "", 0x0025, 0x8003},
    {176, 1, Set, All, "RS485 mode", Init::Number, 2},
    {177, 1, Set, All, "Modbus address", Init::Address},
    {178, 1, Set, To17, "work mode", Init::Number, 1},
    {182, 1, Set, All, "output keeping", Init::Number, 1},
    {180, 1, TSimRole::Constant, All, "software version", Init::Number, SimSoftwareVersion},
    {181, 1, TSimRole::Constant, All, "hardware version", Init::Number, SimHardwareVersion},
    {106, 4, TSimRole::Clock, All, "clock", Init::Zero},
    {179, 1, TSimRole::Command, All, "command", Init::Zero},
    // LoRa
    {10240, 1, Set, M({18}), "lora mode", Init::Number, 1},
    {10241, 1, Set, M({18}), "lora air speed", Init::Number, 3},
    {10242, 1, Set, M({18}), "lora target address", Init::Number, 0},
    {10243, 1, Set, M({18}), "lora channel", Init::Number, 23},
    {10244, 1, Set, M({18}), "lora power", Init::Number, 20},
    {10245, 1, Set, M({18}), "lora forward error correction", Init::Number, 1},
    {10254, 1, Set, M({18}), "lora fixed-point address", Init::Number, 0},
    {10255, 1, Set, M({18}), "lora fixed-point channel", Init::Number, 23},
    // Logic commands: 8 x 4 registers
    {142, 32, Set, Logic, "logic commands", Init::Zero},
    // Active reporting, single-enable layout
    {235, 1, Set, M({11, 12, 13, 14, 15, 16}), "DO report enable", Init::Zero},
    {236, 1, Set, M({11, 12, 13, 14}), "DI report enable", Init::Zero},
    {237, 1, Set, Lamda, "temperature report enable", Init::Zero},
    {238, 1, Set, Lamda, "analog report enable", Init::Zero},
    {239, 3, Set, Lamda, "temperature trigger, lowest, highest", Init::Words, 0, "", 1, 10000, 15000},
    {242, 3, Set, Lamda, "channel 1 trigger, lowest, highest", Init::Words, 0, "", 1, 0, 10000},
    {245, 3, Set, Lamda, "channel 2 trigger, lowest, highest", Init::Words, 0, "", 1, 0, 10000},
    {248, 3, Set, Lamda, "report types", Init::Number, 1},
    {251, 1, Set, Lamda, "temperature change value", Init::Number, 100},
    {252, 2, Set, Lamda, "channel change values", Init::Number, 500},
    {254, 3, Set, Lamda, "reserved report registers", Init::Zero},
    // Active reporting, model 17
    {1280, 1, Set, M({17}), "DO report enable", Init::Zero},
    {1281, 1, Set, M({17}), "DI report enable", Init::Zero},
    {1283, 1, Set, M({17}), "analog report enables", Init::Zero},
    {1312, 4, Set, M({17}), "channel report types", Init::Number, 1},
    {1520, 3, Set, M({17}), "voltage 1 trigger, lowest, highest", Init::Words, 0, "", 1, 0, 10000},
    {1523, 3, Set, M({17}), "current 1 trigger, lowest, highest", Init::Words, 0, "", 1, 4000, 20000},
    {1544, 3, Set, M({17}), "voltage 2 trigger, lowest, highest", Init::Words, 0, "", 1, 0, 10000},
    {1547, 3, Set, M({17}), "current 2 trigger, lowest, highest", Init::Words, 0, "", 1, 4000, 20000},
    {1568, 3, Set, M({17}), "voltage 3 trigger, lowest, highest", Init::Words, 0, "", 1, 0, 10000},
    {1571, 3, Set, M({17}), "current 3 trigger, lowest, highest", Init::Words, 0, "", 1, 4000, 20000},
    {1592, 3, Set, M({17}), "voltage 4 trigger, lowest, highest", Init::Words, 0, "", 1, 0, 10000},
    {1595, 3, Set, M({17}), "current 4 trigger, lowest, highest", Init::Words, 0, "", 1, 4000, 20000},
    {1728, 4, Set, M({17}), "voltage change values", Init::Number, 500},
    {1744, 4, Set, M({17}), "current change values", Init::Number, 500},
    {1776, 4, Set, M({17}), "reserved report registers", Init::Zero},
    {1792, 4, Set, M({17}), "reserved report registers", Init::Zero},
    // Analog values
    {80, 8, TSimRole::Value, Lamda, "temperatures", Init::Zero},
    {88, 8, TSimRole::Value, Lamda, "voltages", Init::Zero},
    {96, 8, TSimRole::Value, Lamda, "currents", Init::Zero},
    {88, 4, TSimRole::Value, Delta, "voltages", Init::Zero},
    {96, 4, TSimRole::Value, Delta, "currents", Init::Zero},
};

// Holding registers of model 19.
const Decl OmegaxHolding[] = {
    {25052, 16, Set, 0, "device name", Init::Name},
    {20035, 2, Set, 0, "RS485 line settings", Init::Words, 0, "", 0x0025, 0x8003},
    {25001, 1, Set, 0, "Modbus address", Init::Address},
    {25002, 1, Set, 0, "firmware upgrade enable", Init::Number, 0},
    {25003, 1, Set, 0, "output keeping", Init::Number, 1},
    {20000, 1, Set, 0, "WAN IP mode", Init::Number, 2},
    {20001, 2, Set, 0, "WAN IP", Init::HostIp},
    {20003, 2, Set, 0, "WAN netmask", Init::Ip, Ip(255, 255, 255, 0)},
    {20005, 2, Set, 0, "WAN gateway", Init::Ip, Ip(192, 168, 1, 254)},
    {20007, 2, Set, 0, "DNS 1", Init::Ip, Ip(192, 168, 1, 254)},
    {25004, 2, Set, 0, "temperature calibration", Init::Words, 0, "", 1000, 0},
    {25020, 2, Set, 0, "voltage 1 calibration", Init::Words, 0, "", 1000, 0},
    {25036, 2, Set, 0, "current 1 calibration", Init::Words, 0, "", 1000, 0},
    {20038, 32, Set, 0, "Socket A URL", Init::Text, 0, "192.168.1.10"},
    {20070, 1, Set, 0, "Socket A local port", Init::Number, SimTcpPort},
    {20071, 1, Set, 0, "Socket A remote port", Init::Number, 502},
    {20107, 1, Set, 0, "Socket A registration choice", Init::Number, 4},
    {20109, 1, Set, 0, "Socket A registration sending", Init::Number, 1},
    {20127, 32, Set, 0, "Socket A custom registration", Init::Zero},
    {20016, 8, Set, 0, "web username", Init::Text, 0, "admin"},
    {20024, 8, Set, 0, "web password", Init::Zero},
    {20015, 1, Set, 0, "web port", Init::Number, 80},
    {25068, 1, TSimRole::Command, 0, "command", Init::Zero},
    {25069, 1, TSimRole::Value, 0, "temperature", Init::Zero},
    {25073, 1, TSimRole::Value, 0, "voltage", Init::Zero},
    {25077, 1, TSimRole::Value, 0, "current", Init::Zero},
};

// Builds the d.count first values of one row. Address and name are passed in because the HostIp,
// Address and Name recipes differ from module to module.
QVector<quint16> InitialValues(const Decl& d, quint8 address, const QByteArray& name)
{
    QVector<quint16> v(d.count, 0);
    switch (d.init) {
    case Init::Zero: break;
    case Init::Number: v.fill(quint16(d.n)); break;
    // The count checks keep a short row from being written past its end: a calibration pair takes
    // 1000 and 0 and skips w2, while the trigger row at 239 takes 1, 10000 and 15000. The first
    // word is stored unchecked, so a row needs a count of at least 1.
    case Init::Words:
        v[0] = d.w0;
        if (d.count > 1)
            v[1] = d.w1;
        if (d.count > 2)
            v[2] = d.w2;
        break;
    // "admin" in 8 registers becomes 0x6164, 0x6D69, 0x6E00 and five zeros.
    case Init::Text: v = TextToRegisters(QByteArray(d.text), d.count); break;
    case Init::Ip:
        v[0] = quint16(d.n >> 16);
        v[1] = quint16(d.n & 0xFFFF);
        break;
    case Init::HostIp:
        v[0] = quint16(192 << 8 | 168);
        // The Modbus address is the last part of the IP address, so modules with different
        // addresses start with different IPs: address 5 gives 0x0105, that is 192.168.1.5.
        v[1] = quint16(1 << 8 | address);
        break;
    case Init::Name: v = TextToRegisters(name, d.count); break;
    case Init::Address: v.fill(address); break;
    }
    return v;
}

void DeclareAll(TSimRegisterBank& bank, const Decl* begin, const Decl* end, const TSimModelInfo& model, quint8 address,
                const QByteArray& name, bool classic)
{
    // Model 19 gives bit 8, which no classic mask contains; the bit goes unused there because that
    // table is walked with classic false. The number must not be below 11.
    const quint32 bit = 1u << (model.number - 11);
    for (const Decl* d = begin; d != end; ++d) {
        if (classic && !(d->models & bit))
            continue;
        // Declare refuses a range that overlaps one already there. Addresses 88 and 96 occur twice
        // in the classic table, with 8 and with 4 registers, but under Lamda and Delta, which
        // share no model, so only one row of each pair can reach this call.
        const bool ok = bank.Declare(TSimSpace::HoldingRegisters, d->start, d->count, d->role,
                                     QString::fromLatin1(d->what), InitialValues(*d, address, name));
        // A refused row means that the tables contradict themselves; a debug build stops here with
        // the row's description.
        Q_ASSERT_X(ok, "DeclareSimRegisters", d->what);
        Q_UNUSED(ok);
    }
}

} // namespace

// The address is written in decimal. The name fields of both tables hold 16 registers, so
// TextToRegisters cuts a name beyond 32 bytes.
QByteArray SimDeviceName(const TSimModelInfo& model, quint8 address)
{
    return QByteArray("SIM-") + model.name + '-' + QByteArray::number(address);
}

// The last register packs the model number above the address, so model 19 at address 5 ends in
// 0x1305. Modules that share both model and address get the same MAC.
QVector<quint16> SimMacRegisters(const TSimModelInfo& model, quint8 address)
{
    return {0x0256, 0x454B, quint16(model.number << 8 | address)};
}

// The bank should not yet contain another module's ranges, since Declare would refuse whatever
// overlaps. The holding registers come first because the sensor correction further down writes to
// ranges that must exist by then.
void DeclareSimRegisters(TSimRegisterBank& bank, const TSimModelInfo& model, const TSimSensors& sensors, quint8 address,
                         const QByteArray& name)
{
    const bool classic = model.layout == TSimLayout::Classic;
    const QByteArray deviceName = name.isEmpty() ? SimDeviceName(model, address) : name;
    if (classic)
        DeclareAll(bank, std::begin(ClassicHolding), std::end(ClassicHolding), model, address, deviceName, true);
    else
        DeclareAll(bank, std::begin(OmegaxHolding), std::end(OmegaxHolding), model, address, deviceName, false);

    // A LAMDA module keeps the range of channels 1 and 2 in the unit of its sensor kind.
    if (model.sharedSensor && sensors[0] == ssCurrent) {
        // The table has just set both channels to 1, 0, 10000; this replaces trigger, lowest and
        // highest with 1, 4000, 20000. It has to follow the declaration, as the bank ignores
        // writes to absent addresses. The first sensor decides for both channels.
        bank.Write(TSimSpace::HoldingRegisters, 242, {1, 4000, 20000});
        bank.Write(TSimSpace::HoldingRegisters, 245, {1, 4000, 20000});
    }

    // A model without digital inputs gets no discrete input range at all instead of an empty one.
    if (model.diCount > 0)
        bank.Declare(TSimSpace::DiscreteInputs, model.diStart(), model.diCount, TSimRole::Value,
                     QStringLiteral("digital inputs"));
    bank.Declare(TSimSpace::Coils, model.doStart(), model.doCount, TSimRole::Output, QStringLiteral("outputs"));

    // Classic modules carry their versions in holding registers 180 and 181 and declare no MAC;
    // the other layout puts these facts into input registers 30000 to 30004.
    if (!classic) {
        bank.Declare(TSimSpace::InputRegisters, 30000, 1, TSimRole::Constant, QStringLiteral("software version"),
                     {SimSoftwareVersion});
        bank.Declare(TSimSpace::InputRegisters, 30001, 1, TSimRole::Constant, QStringLiteral("hardware version"),
                     {SimHardwareVersion});
        bank.Declare(TSimSpace::InputRegisters, 30002, 3, TSimRole::Constant, QStringLiteral("MAC"),
                     SimMacRegisters(model, address));
    }
}
