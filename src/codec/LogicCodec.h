#pragma once
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QVector>
#include <optional>

// The eight logic commands of a module: four registers each from 142 (input code |
// output number, action | condition, threshold, reserved), the lists a row offers
// per model, and the encoding of a row's choices. Pure functions, no I/O.
namespace LogicCodec {

constexpr int RowCount = 8;
constexpr quint16 FirstRegister = 142;
constexpr quint16 RowRegister(int row)
{
    return quint16(FirstRegister + 4 * row);
}

enum : quint8 { lcNone = 0, lcFollow = 1, lcFollowInverse = 2, lcAtLeast = 3, lcAtMost = 4, lcButton = 0xFF };
enum : quint8 { laOpen = 1, laClose = 2, laToggle = 3 };
enum : quint8 { icDigitalInput = 0x20, icButton = 0x30, icTemperature = 80, icVoltage = 88, icCurrent = 96 };

struct TLogicCmd {
    quint8 input = 0, output = 0, action = 0, condition = 0;
    quint16 threshold = 0, reserved = 0;
    bool operator==(const TLogicCmd&) const = default;
};
QVector<quint16> EncodeWords(const TLogicCmd& cmd);
QByteArray EncodeBytes(const TLogicCmd& cmd);
// Needs the eight data bytes; nothing with fewer.
std::optional<TLogicCmd> Decode(const QByteArray& data);

enum TThresholdKind { tkNone, tkTemperature, tkVoltage, tkCurrent };

// One list item: its resource key (empty for fixed texts), the English default or
// fixed text, the code it stands for and how its threshold reads.
struct TLogicItem {
    QString resKey;
    QString text;
    quint8 code = 0;
    TThresholdKind kind = tkNone;
};

bool HasLogic(int model);
// Condition list of a row, in list order.
QVector<TLogicItem> Conditions(int model);
// Output list: the model's DO-1..DO-n (four on a model without logic rules).
int OutputCount(int model);
QVector<TLogicItem> Actions();
// The input list of a condition code; empty for none or a model without logic.
QVector<TLogicItem> Inputs(int model, quint8 condition);
// The action list is off for the follow conditions; the threshold is on for the
// greater/less conditions only.
bool ActionEnabled(quint8 condition);
bool ThresholdEnabled(int model, quint8 condition);
// The threshold box is enabled and disabled with its row like the action list (the
// temperature-and-two-channel rules); otherwise it keeps what the condition set.
bool ThresholdFollowsEnable(int model);
// A greater/less row must name its input: no code stands for "none" among them.
bool InputRequired(int model);

// Fixed warnings.
QString TemperatureRangeText(); // "温度范围为-100~200，请重新输入"
QString VoltageRangeText();     // "电压范围为0~10V，请重新输入"
QString CurrentRangeText();     // "电流范围为0~20mA，请重新输入"
QString ChooseActionText();     // "请先选择输出动作"
QString ChooseInputText();      // "请先选择输入"
QString RangeTextOf(TThresholdKind kind);

// What a row holds; list indexes are -1 when nothing is chosen.
struct TLogicChoice {
    int condition = -1, input = -1, output = -1, action = -1;
    QString threshold, reserved;
};
struct TLogicEncoded {
    enum { Ok, NotANumber, Refused } status = Ok;
    TLogicCmd cmd;
    QString message; // the warning of a refusal, or the text that is not a number
};
TLogicEncoded Encode(int model, const TLogicChoice& choice, const QLocale& locale = QLocale::c());
// Threshold register of a typed value, refused (nothing) outside its range.
std::optional<quint16> EncodeThreshold(TThresholdKind kind, double value);

// A command read back, as a row shows it. Fields left empty keep what the row has.
struct TLogicShown {
    int output = 0;
    int action = -1;
    bool enabled = true;
    std::optional<int> condition;
    std::optional<int> input; // -1: the input list is cleared
    std::optional<QString> threshold;
    QString reserved;
};
TLogicShown Show(int model, const TLogicCmd& cmd, const QLocale& locale = QLocale::c());

} // namespace LogicCodec
