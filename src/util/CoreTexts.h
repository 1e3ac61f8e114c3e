#pragma once
#include <QString>

#include <functional>

// The texts the link and the device core show to the user (their log lines). A front end with
// resource strings installs a source, so that they follow the chosen language and a
// translator can change them; without one (the CLI, the core on its own) the
// system's own wording stands.
enum class TCoreText : int {
    PortNotOpen,       // "串口未打开"
    DevNotConnected,   // "设备未连接，请先搜索设备"
    SelectDevIdFirst,  // "Please select device ID first."
    ChooseDevIdFirst,  // "请先选择设备ID"
    ChooseDevId,       // "请选择设备ID"
    NumberOutOfRange,  // "输入的数字超出了范围（1-253）！"
    DataTimeout,       // "数据超时 ", the request's bytes follow
    DataError,         // "数据异常"
    BadInput,          // "输入的字符不合理！"
    BadFormat,         // "数据格式错误，请重新输入！"
    ScanRunning,       // "正在搜索设备，请先停止搜索"
    Connected,         // "已连接:%1", the peer's address
    SocketError,       // "错误:%d", the error number
    ConnectionLost,    // "连接已断开"
    SerialPortLost,    // "串口 %1 已断开", the port's name
    Unanswered,        // "%1，%2 个请求未应答": what was lost, how many requests
    TempRange,         // "温度范围为-100~200，请重新输入"
    TempChangeRange,   // "温度变化值范围为0~300，请重新输入"
    VoltageRange,      // "电压范围为0~10V，请重新输入"
    CurrentRange,      // "电流范围为0~20mA，请重新输入"
    ChooseAction,      // "请先选择输出动作"
    ChooseInput,       // "请先选择输入"
    PortIsOccupied,    // "端口被占用", the search port is held by another program
    UdpBindFailed,     // "无法绑定 %1:%2：%3": address, port, the system's reason
    UdpDatagramCut,    // after the logged start of a long datagram: %1 its length in bytes
    DevicesFull,       // the found-device list is full: %1 how many it holds
    FwUpFail,          // "升级失败", status of a failed serial firmware upgrade
    FwFailRefused,     // block %1 refused %2 times
    FwFailSilent,      // no answer for %2 s to block %1
    FwFailEndRefused,  // the end of the transfer refused %1 times
    FwFailEndSilent,   // no answer for %1 s to the end of the transfer
    FwFailCancelled,   // the receiver sent CAN CAN
    FwImageTooLarge,   // file %1 has %2 bytes, at most %3
    FwImageUnreadable, // file %1 cannot be read: %2
    FwImageMissing,    // no image chosen
    FwImageEmpty,      // file %1 has no bytes
    // The network firmware upgrade (server log lines, the dialog's steps).
    FwPortBeOccupied, // "端口被占用"
    FwRequestFile,    // "请求文件"
    FwUp,             // "固件升级"
    FwSuccess,        // "升级成功，请重新上电"
    FwFailure,        // "升级失败"
    FwStep1,          // "1. 进入升级状态"
    FwStep2,          // "2. 验证升级信息"
    FwStep3,          // "3. 传输固件"
    FwMacNotMatch,    // "MAC不匹配 "
    FwTagNotMatch,    // "固件标识不匹配"
    FwOutTime,        // "超时"
    FwPlsWait,        // "请耐心等待"
    FwPlsWaitMoment,  // "请稍等"
    FwNeedPrivilege,  // ports below 1024: "%1" the port, "%2" the executable
    FwStartFailed,    // "%1" the system's reason
    FwClosed,         // the dialog that ran the transfer was closed
    // The report pane.
    EmptyValue, // "数值为空，未写入": a box the write needs is empty
    // The serial link.
    LineEchoes, // the serial line echoes what is sent
    // The TCP link.
    PeerRepeats, // the peer sends each reply again: %1 the quiet time now waited for, ms
// The configuration files.
#define VEKIO_CONFIG_TEXT(id, en) id,
#include "ConfigCoreTexts.inc"
#undef VEKIO_CONFIG_TEXT
    Count
};

inline constexpr int CoreTextCount = int(TCoreText::Count);

// The text to show now: the installed source's, else the built-in wording.
QString CoreText(TCoreText id);
// The built-in wording.
QString CoreTextDefault(TCoreText id);
// Installs the source of the texts; an empty function restores the built-in wording.
void SetCoreTextSource(std::function<QString(TCoreText)> source);
