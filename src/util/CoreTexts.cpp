/*
 * Keeps the built-in wording of the core's texts and decides whether that or an installed source
 * answers. Defaults is indexed by the number of the TCoreText value, so both lists must keep the
 * same order; their tails agree because both expand ConfigCoreTexts.inc.
 */
#include "CoreTexts.h"

#include <iterator>

namespace {

const char* const Defaults[] = {
    "串口未打开",
    "设备未连接，请先搜索设备",
    "Please select device ID first.",
    "请先选择设备ID",
    "请选择设备ID",
    "输入的数字超出了范围（1-253）！",
    "数据超时 ",
    "数据异常",
    "输入的字符不合理！",
    "数据格式错误，请重新输入！",
    "正在搜索设备，请先停止搜索",
    "已连接:%1",
    "错误:%d",
    "连接已断开",
    "串口 %1 已断开",
    "%1，%2 个请求未应答",
    "温度范围为-100~200，请重新输入",
    "温度变化值范围为0~300，请重新输入",
    "电压范围为0~10V，请重新输入",
    "电流范围为0~20mA，请重新输入",
    "请先选择输出动作",
    "请先选择输入",
    "端口被占用",
    "无法绑定 %1:%2：%3",
    "……（共 %1 字节）",
    "已找到 %1 台设备，列表已满，其余应答不再列出",
    "升级失败",
    "第 %1 块被拒收 %2 次，升级中止",
    "第 %1 块发出后 %2 秒无应答，升级中止",
    "结束符被拒收 %1 次，升级中止",
    "结束符发出后 %1 秒无应答，升级中止",
    "模块取消了传输（CAN），升级中止",
    "固件文件 %1 有 %2 字节，超过上限 %3 字节",
    "无法读取固件文件 %1：%2",
    "请先选择固件文件",
    "固件文件 %1 为空（0 字节），无可升级",
    "端口被占用",
    "请求文件",
    "固件升级",
    "升级成功，请重新上电",
    "升级失败",
    "1. 进入升级状态",
    "2. 验证升级信息",
    "3. 传输固件",
    "MAC不匹配 ",
    "固件标识不匹配",
    "超时",
    "请耐心等待",
    "请稍等",
    "端口 %1 需要特权：请以 root 运行，或执行 setcap cap_net_bind_service=+ep %2",
    "升级服务启动失败：%1",
    "升级窗口已关闭",
    "数值为空，未写入",
    "串口线路回显发送的数据：回显不作为模块应答",
    "对端重复发送每个应答：应答后静默 %1 毫秒再发送下一请求",
#define VEKIO_CONFIG_TEXT(id, en) en,
#include "ConfigCoreTexts.inc"
#undef VEKIO_CONFIG_TEXT
};
// Catches a missing or extra entry, also one lost when a forgotten comma joins two literals, but
// not two entries in swapped order.
static_assert(std::size(Defaults) == std::size_t(CoreTextCount));

std::function<QString(TCoreText)>& Source()
{
    static std::function<QString(TCoreText)> source;
    return source;
}

} // namespace

QString CoreTextDefault(TCoreText id)
{
    const int i = int(id);
    // Count itself and numbers outside the enum give a null string instead of reading past the
    // table.
    return i >= 0 && i < CoreTextCount ? QString::fromUtf8(Defaults[i]) : QString();
}

QString CoreText(TCoreText id)
{
    // An installed source has the last word: an empty text from it is not replaced by the default.
    return Source() ? Source()(id) : CoreTextDefault(id);
}

void SetCoreTextSource(std::function<QString(TCoreText)> source)
{
    Source() = std::move(source);
}
