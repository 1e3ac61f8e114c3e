/*
 * Serves the parameter grid's constant tables: the categories, the rows with their editors, and
 * the numbers a row accepts. The tables are static locals built on first call and never changed,
 * so the pointers and references handed out stay valid while the program runs; TGridRow keeps such
 * a pointer. Rows are tied to their category and to the range and choice tables only by object
 * name, so a name has to be spelled alike in each place. FindRow also takes an alias, while
 * NumberRange and Choices know object names only.
 */
#include "GridCatalog.h"

namespace {
using K = TEditorKind;
// Rows() copies these namespace-scope lists on its first call. That call must not come from a
// static initializer in another source file, where the lists could still be unset.
const QList<K> kText{K::Text};
const QList<K> kNum{K::Number};
const QList<K> kIp{K::IPv4};
const QList<K> kChoice{K::Choice};
// Slope and offset of a calibration row, so a row using this list supplies two captions.
const QList<K> kPair{K::Number, K::Number};
// The order fixes the editor index: 0 is the baud rate, 1 the parity, 2 the data bits, 3 the stop
// bits. The four captions of a serial row follow the same order.
const QList<K> kSerial{K::Baud, K::Parity, K::DataBits, K::StopBits};

// These object names act as keys: a row refers to its category by this text, and ModelLayout
// repeats the text as literals for all but the MCU category. Changing one here alone would leave a
// layout step setting a name that no category answers to.
const char* const kMcu = "cxVerticalGridPCatRowMCU";
const char* const kTcpc = "cxVerticalGridPCatRowTCPC";
const char* const kWifi = "cxVerticalGridPCatRowWIFI";
const char* const kWan = "cxVerticalGridPCatRowWAN";
const char* const kApn = "cxVerticalGridPCatRowAPN";
const char* const kLora = "cxVerticalGridPCatRowLora";
const char* const kSocket = "cxVerticalGridPCatRowSocket";
const char* const kRegister = "cxVerticalGridPCatRowRegister";
const char* const kWeb = "cxVerticalGridPCatRowWeb";
const char* const kCalib = "cxVerticalGridPCatRowCalibration";
const char* const kMore = "cxVerticalGridPCatRowMore";
} // namespace

namespace GridCatalog {

const QList<TGridCategoryDef>& Categories()
{
    // Two categories carry the caption "Socket" (kTcpc and kSocket), so a category can be
    // identified by its name but not by its caption.
    static const QList<TGridCategoryDef> cats = {
        {kMcu, "MCU"}, {kTcpc, "Socket"}, {kWifi, "WiFi"},     {kWan, "WAN/LAN"},
        {kApn, "APN"}, {kLora, "LoRa"},   {kSocket, "Socket"}, {kRegister, "注册包"},
        {kWeb, "Web"}, {kCalib, "校准"},  {kMore, "高级"},
    };
    return cats;
}

// When adding a row, give it as many captions as kinds: TGridRow sizes its values by the kinds and
// reads the captions with the same index, so a missing caption comes out as empty text. A trailing
// true hides the row at design; left out, it is false. The list order is the grid order, because
// TGridModel walks it front to back.
const QList<TGridRowDef>& Rows()
{
    // Names and aliases share one lookup space, here in FindRow and in TGridModel's hash, so a new
    // one must differ from those already used. That is why the SocketA rows prefix theirs:
    // "register" and "socketa-register" are different rows.
    static const QList<TGridRowDef> rows = {
        // MCU
        {"cxMultiEditorRowDevname", kMcu, "devname", {"设备名称"}, kText},
        {"cxMultiEditorRow485Param", kMcu, "rs485", {"RS485波特率", "校验位", "数据位", "停止位"}, kSerial},
        {"cxMultiEditorRow485ParamOmegax",
         kMcu,
         "rs485-omegax",
         {"RS485波特率", "校验位", "数据位", "停止位"},
         kSerial},
        {"cxMultiEditorRow232Param", kMcu, "rs232", {"RS232波特率", "校验位", "数据位", "停止位"}, kSerial, true},
        {"cxMultiEditorRow485mode", kMcu, "rs485-mode", {"Rs485模式(1.主机 2.从机)"}, kChoice},
        {"cxMultiEditorRowmodbusaddr", kMcu, "modbus-addr", {"主从机地址(1-253)"}, kNum},
        {"cxMultiEditorRowFwUpEnable", kMcu, "fwup-enable", {"固件升级使能(0:不升级 1:升级)"}, kNum},
        {"cxMultiEditorRowOutStick",
         kMcu,
         "out-hold",
         {"输出保持状态(1.一直保持 2.重启保持，断电不保持 3.一直不保持)"},
         kChoice},
        // Socket (TCP client)
        {"cxMultiEditorRowCloudRegister", kTcpc, "register", {"注册包（1.中继云 2.MAC 3.自定义 4.关闭）"}, kChoice},
        {"cxMultiEditorRowCloudRegisterIMEI",
         kTcpc,
         "register-imei",
         {"注册包（1.中继云 2.IMEI 3.自定义 4.关闭）"},
         kChoice},
        {"cxMultiEditorRowtcpcIP", kTcpc, "tcpc-ip", {"tcpc远程连接地址"}, kText},
        {"cxMultiEditorRowtcpcPort", kTcpc, "tcpc-port", {"tcpc远程连接端口(1-65535)"}, kNum},
        {"cxMultiEditorRowtcpMonitor", kTcpc, "listen-port", {"tcps/udps监听端口(1-65535)"}, kNum},
        {"cxMultiEditorRowprotocolChoice", kTcpc, "protocol", {"tcps/udps协议(1.RTU 2.TCP 3.ASCII)"}, kChoice, true},
        {"cxMultiEditorRowRegisterSend",
         kTcpc,
         "register-send",
         {"注册包发送方式(1.连接时发送 2.随数据发送 3.都发送)"},
         kChoice},
        {"cxMultiEditorRowRegisterUser", kTcpc, "register-user", {"自定义注册包"}, kText},
        // WiFi
        {"cxMultiEditorRowusername", kWifi, "username", {"username"}, kText},
        {"cxMultiEditorRowpassword", kWifi, "password", {"password"}, kText},
        {"cxMultiEditorRowwifiSta", kWifi, "wifi-mode", {"wifi AP/STA(1.AP 2.STA)"}, kChoice},
        {"cxMultiEditorRowwifissid", kWifi, "ap-ssid", {"AP SSID"}, kText},
        {"cxMultiEditorRowwifipwd", kWifi, "ap-pwd", {"AP PWD"}, kText},
        {"cxMultiEditorRowstassid", kWifi, "sta-ssid", {"STA SSID"}, kText},
        {"cxMultiEditorRowstapwd", kWifi, "sta-pwd", {"STA PWD"}, kText},
        // WAN/LAN
        {"cxMultiEditorRowWanLan", kWan, "wan-lan", {"Wan/lan(1.WAN 2.LAN)"}, kChoice},
        {"cxMultiEditorRowWanIPMode", kWan, "wan-ipmode", {"WAN-ipmode(1. DHCP 2.STATIC)"}, kChoice},
        {"cxMultiEditorRowWanIP", kWan, "wan-ip", {"WAN-IP"}, kIp},
        {"cxMultiEditorRowWanN", kWan, "wan-netmask", {"WAN-netmask"}, kIp},
        {"cxMultiEditorRowWanG", kWan, "wan-gateway", {"WAN-gateway"}, kIp},
        {"cxMultiEditorRowLanIP", kWan, "lan-ip", {"Lan-ip"}, kIp},
        {"cxMultiEditorLannetmask", kWan, "lan-netmask", {"Lan-netmask"}, kIp},
        {"cxMultiEditorRowDns1", kWan, "dns1", {"dns1"}, kIp},
        // APN
        {"cxMultiEditorRowAPNaddr", kApn, "apn", {"APN地址"}, kText},
        {"cxMultiEditorRowAPNuser", kApn, "apn-user", {"APN用户名"}, kText},
        {"cxMultiEditorRowAPNcode", kApn, "apn-pwd", {"APN密码"}, kText},
        // LoRa
        {"cxMultiEditorRowloramode", kLora, "lora-mode", {"lora工作模式(1.透传 2.定点)"}, kChoice},
        {"cxMultiEditorRowloraSPD", kLora, "lora-spd", {"空中速率等级SPD(1-10)"}, kNum},
        {"cxMultiEditorRowloraAddr", kLora, "lora-addr", {"目标地址"}, kNum},
        {"cxMultiEditorRowloraChannel", kLora, "lora-channel", {"信道"}, kNum},
        {"cxMultiEditorRowloraPower", kLora, "lora-power", {"发射功率"}, kNum},
        {"cxMultiEditorRowloraCorrect", kLora, "lora-fec", {"前向纠错(1:ON 0:OFF)"}, kChoice},
        {"cxMultiEditorlorapointAddr", kLora, "lora-point-addr", {"定点发送地址"}, kNum},
        {"cxMultiEditorlorapointChannel", kLora, "lora-point-channel", {"定点发送信道"}, kNum},
        // Socket A
        {"cxMultiEditorRowSocketAURL", kSocket, "socketa-url", {"SocketA URL"}, kText},
        {"cxMultiEditorRowSocketAchoice", kSocket, "socketa-mode", {"SocketA"}, kChoice, true},
        {"cxMultiEditorRowSocketALocalport", kSocket, "socketa-local-port", {"SocketA本地端口号(1-65535)"}, kNum},
        {"cxMultiEditorRowSocketARemoteport", kSocket, "socketa-remote-port", {"SocketA远程端口号(1-65535)"}, kNum},
        // Registration package
        {"cxMultiEditorRowSocketARegisterChoice",
         kRegister,
         "socketa-register",
         {"SocketA注册包选择(1.Cloud 2.IMEIMAC 3.自定义 4.关闭)"},
         kChoice},
        {"cxMultiEditorRowSocketARegisterSend", kRegister, "socketa-register-send", {"SocketA注册包发送方式"}, kChoice},
        {"cxMultiEditorRowSocketAUserRegister", kRegister, "socketa-register-user", {"SocketA自定义注册包"}, kText},
        // Web
        {"cxMultiEditorRowWebUsername", kWeb, "web-user", {"网页用户名"}, kText},
        {"cxMultiEditorRowWebPassword", kWeb, "web-pwd", {"网页密码"}, kText},
        {"cxMultiEditorRowWebport", kWeb, "web-port", {"网页端口号"}, kNum},
        {"cxMultiEditorRowWebLanguage", kWeb, "web-lang", {"网页语言(1.中文 2.英文)"}, kChoice, true},
        // Calibration
        {"cxMultiEditorRowtemperatureCalibration", kCalib, "cal-temp", {"温度自校准  斜率", "偏移"}, kPair},
        {"cxMultiEditorRowCalibrationV1", kCalib, "cal-v1", {"电压1自校准  斜率", "偏移"}, kPair},
        {"cxMultiEditorRowCalibrationV2", kCalib, "cal-v2", {"电压2自校准  斜率", "偏移"}, kPair},
        {"cxMultiEditorRowCalibrationV3", kCalib, "cal-v3", {"电压3自校准  斜率", "偏移"}, kPair},
        {"cxMultiEditorRowCalibrationV4", kCalib, "cal-v4", {"电压4自校准  斜率", "偏移"}, kPair},
        {"cxMultiEditorRowCalibrationA1", kCalib, "cal-a1", {"电流1自校准  斜率", "偏移"}, kPair},
        {"cxMultiEditorRowCalibrationA2", kCalib, "cal-a2", {"电流2自校准  斜率", "偏移"}, kPair},
        {"cxMultiEditorRowCalibrationA3", kCalib, "cal-a3", {"电流3自校准  斜率", "偏移"}, kPair},
        {"cxMultiEditorRowCalibrationA4", kCalib, "cal-a4", {"电流4自校准  斜率", "偏移"}, kPair},
        // Advanced
        {"cxMultiEditorRowworkmodem", kMore, "work-mode", {"工作模式寄存器(1.MODBUS模式 2.固件升级)"}, kChoice},
        {"cxMultiEditorRowDebug", kMore, "debug", {"Debug开启寄存器(1.关闭Debug 2.开启Debug)"}, kChoice, true},
    };
    return rows;
}

// Compares the name, then the alias, with letter case significant: "tcpc-port" and
// "cxMultiEditorRowtcpcPort" give the same row, "TCPC-PORT" gives none. The result points into the
// static list, so the caller must not delete it.
const TGridRowDef* FindRow(const QString& nameOrAlias)
{
    // The loop variable has to stay a reference; with a copy, the address returned below would
    // dangle.
    for (const TGridRowDef& r : Rows())
        if (nameOrAlias == QLatin1String(r.name) || nameOrAlias == QLatin1String(r.alias))
            return &r;
    return nullptr;
}

// Takes the object name, not the alias: "tcpc-port" ends at nullptr, which reads as "no
// narrowing". Turn an alias into a name through FindRow first.
const TNumberRangeDef* NumberRange(const QString& rowName)
{
    // The ranges the captions state; a port 0 or an address 0 would be taken by the
    // module and leave it unreachable.
    static const TNumberRangeDef kRanges[] = {
        {"cxMultiEditorRowmodbusaddr", 1, 253, true},           {"cxMultiEditorRowtcpcPort", 1, 65535, false},
        {"cxMultiEditorRowtcpMonitor", 1, 65535, false},        {"cxMultiEditorRowSocketALocalport", 1, 65535, false},
        {"cxMultiEditorRowSocketARemoteport", 1, 65535, false}, {"cxMultiEditorRowloraSPD", 1, 10, false},
    };
    for (const TNumberRangeDef& r : kRanges)
        if (rowName == QLatin1String(r.row))
            return &r;
    // Reached for number rows without a stated range, such as web-port, and equally for unknown
    // names.
    return nullptr;
}

// Matches object names only, as NumberRange does. The values keep the order of the caption, so
// cxMultiEditorRowloraCorrect has {1, 0}; test for membership instead of comparing with the first
// and last entry.
const TChoiceDef* Choices(const QString& rowName)
{
    // A number the list does not offer is no setting the module knows; one above 255
    // would not even read back (a choice is shown from the register's low byte).
    static const TChoiceDef kChoices[] = {
        {"cxMultiEditorRow485mode", {1, 2}},
        {"cxMultiEditorRowOutStick", {1, 2, 3}},
        {"cxMultiEditorRowCloudRegister", {1, 2, 3, 4}},
        {"cxMultiEditorRowCloudRegisterIMEI", {1, 2, 3, 4}},
        {"cxMultiEditorRowprotocolChoice", {1, 2, 3}},
        {"cxMultiEditorRowRegisterSend", {1, 2, 3}},
        {"cxMultiEditorRowwifiSta", {1, 2}},
        {"cxMultiEditorRowWanLan", {1, 2}},
        {"cxMultiEditorRowWanIPMode", {1, 2}},
        {"cxMultiEditorRowloramode", {1, 2}},
        {"cxMultiEditorRowloraCorrect", {1, 0}},
        {"cxMultiEditorRowSocketARegisterChoice", {1, 2, 3, 4}},
        {"cxMultiEditorRowWebLanguage", {1, 2}},
        {"cxMultiEditorRowworkmodem", {1, 2}},
        {"cxMultiEditorRowDebug", {1, 2}},
    };
    for (const TChoiceDef& c : kChoices)
        if (rowName == QLatin1String(c.row))
            return &c;
    // Reached for socketa-mode and socketa-register-send, the two choice rows without an entry
    // above, but also for rows of another kind and unknown names. The result does not tell these
    // cases apart.
    return nullptr;
}

QStringList EditorItems(TEditorKind kind)
{
    switch (kind) {
    case TEditorKind::Baud:
        return {"300",   "600",   "1200",  "2400",  "4800",  "9600",   "14400",
                "19200", "38400", "43000", "56000", "57600", "115200", "230400"};
    case TEditorKind::Parity: return {"NONE", "ODD", "EVEN"};
    case TEditorKind::DataBits: return {"5", "6", "7", "8"};
    case TEditorKind::StopBits: return {"1", "2"};
    // Text, Number, IPv4 and Choice end here. The numbers of a choice belong to the row and not to
    // the kind, so they come from Choices. A new kind with fixed items needs its own case, or it
    // would quietly offer none.
    default: return {};
    }
}

} // namespace GridCatalog
