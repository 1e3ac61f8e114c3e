#include "device/ModuleReading.h"
#include "PanelEntry.h"
#include "device/GridModel.h"
#include "device/RegisterMap.h"
#include "device/ValueCodec.h"
#include "link/ProcessValues.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using namespace ModuleReading;

QByteArray H(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// The labels as the dispatcher keeps them: the value of each reply, without caption.
void Show(TIoPanelState& io, TDtaType type, const char* hex, int locale = ValueCodec::LocaleEnglish)
{
    const auto label = ValueCodec::DecodeLabel(type, H(hex), locale);
    ASSERT_TRUE(label) << hex;
    io.SetInfo(label->label, label->value);
}

QList<TInfoItem> Items(std::initializer_list<const char*> keys)
{
    QList<TInfoItem> out;
    for (const char* key : keys)
        for (const TInfoItem& item : InfoItems())
            if (QLatin1String(item.key) == QLatin1String(key))
                out.append(item);
    EXPECT_EQ(out.size(), int(keys.size()));
    return out;
}

std::string Compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

TEST(ModuleReadingTest, EveryAnalogChannelIsNamedByItsKindAndNumber)
{
    QStringList keys;
    for (const TIoChannel& c : IoChannels::All())
        keys << ChannelKey(c);
    EXPECT_EQ(keys, (QStringList{"voltage1", "voltage2", "voltage3", "voltage4", "current1", "current2", "current3",
                                 "current4", "temperature", "temperature2"}));
}

// What the labels say, under their keys, the same whatever the language of the labels;
// the clock as an ISO 8601 date and time with its weekday apart.
TEST(ModuleReadingTest, InformationValuesWithoutCaptionsInAnyLanguage)
{
    for (const int locale : {ValueCodec::LocaleEnglish, ValueCodec::LocaleChinese, ValueCodec::LocaleNone}) {
        TIoPanelState io;
        Show(io, TRversion, "0123", locale);
        Show(io, TYversion, "0210", locale);
        Show(io, TLabel3, "50756d7020370000", locale); // "Pump 7", padded
        Show(io, TMACRead, "0256454b1301", locale);
        Show(io, Tbcd, "2612150324560002", locale);
        EXPECT_EQ(Compact(InfoJson(io, InfoItems())),
                  std::string(R"({"clock":"2026-12-15T03:24:56","firmware":"V1.2.3","hardware":"V2.1",)"
                              R"("mac":"0256454B1301","name":"Pump 7","weekday":2})"))
            << locale;
    }
    // Only the items asked for; each null until its reply came.
    TIoPanelState fresh;
    EXPECT_EQ(Compact(InfoJson(fresh, Items({"name", "firmware", "clock"}))),
              std::string(R"({"clock":null,"firmware":null,"name":null,"weekday":null})"));
}

// A clock whose digits make no date or time is null, not a text that looks like one.
TEST(ModuleReadingTest, ClockDigitsThatMakeNoDateAreNull)
{
    const struct {
        const char* bytes;
        QJsonValue clock;
        QJsonValue weekday;
    } cases[] = {
        {"2402290000000004", "2024-02-29T00:00:00", 4},
        {"2512312359590007", "2025-12-31T23:59:59", 7},
        {"2302290000000003", QJsonValue(), 3},                     // no 29 February in 2023
        {"251A010000000001", QJsonValue(), 1},                     // a month byte that is no BCD
        {"2501012460000001", QJsonValue(), 1},                     // 24:60
        {"2501011200000000", "2025-01-01T12:00:00", QJsonValue()}, // weekday 0
        {"2501011200000008", "2025-01-01T12:00:00", QJsonValue()},
        {"2501011200000011", "2025-01-01T12:00:00", QJsonValue()}, // 0x11 shows as 17
    };
    for (const auto& c : cases) {
        TIoPanelState io;
        Show(io, Tbcd, c.bytes);
        const QJsonObject o = InfoJson(io, Items({"clock"}));
        EXPECT_EQ(o.value("clock"), c.clock) << c.bytes;
        EXPECT_EQ(o.value("weekday"), c.weekday) << c.bytes;
    }
}

// The items are those the model's registers give: a clock on 11..18, a MAC on the OMEGAX.
TEST(ModuleReadingTest, InformationItemsFollowTheModelsRegisters)
{
    for (int model = 11; model <= 19; ++model) {
        G().Reset();
        TGridModel grid;
        TRegisterMap map;
        map.BindRegisters(model, G(), grid);
        QStringList keys;
        for (const TInfoItem& item : InfoItemsOf(map))
            keys << QLatin1String(item.key);
        const QStringList want = model == 19 ? QStringList{"name", "firmware", "hardware", "mac"}
                                             : QStringList{"name", "firmware", "hardware", "clock"};
        EXPECT_EQ(keys, want) << model;
    }
}

// States as JSON booleans and values as JSON numbers in their unit; what the module
// has not told is null.
TEST(ModuleReadingTest, IoStatesAndValuesUnderChannelKeys)
{
    TIoPanelState io;
    io.SetModel(13);
    io.ShowPanelDI(PanelEntry(13, TPanelDI, 32), H("05"));
    io.SetSwitch(2, true, true);                                 // acknowledged by the module
    io.SetSwitch(4, true);                                       // shown on, but the module has not said so
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 88), H("12f72904")); // 4855 mV, 10500 mV (over range)
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 80), H("3106"));     // 12550 -> 25.50 degC
    const QList<TIoChannel>& all = IoChannels::All();
    // voltage 1, voltage 2, current 1 (never fed), temperature 1
    const QJsonObject o = IoJson(io, 13, {all[0], all[1], all[4], all[8]});
    EXPECT_EQ(Compact(o), std::string(R"({"analog":{"current1":{"overflow":null,"raw":null,"unit":"mA","value":null},)"
                                      R"("temperature":{"overflow":false,"raw":12550,"unit":"℃","value":25.5},)"
                                      R"("voltage1":{"overflow":false,"raw":4855,"unit":"V","value":4.855},)"
                                      R"("voltage2":{"overflow":true,"raw":10500,"unit":"V","value":10.5}},)"
                                      R"("di":[true,false,true,false],"do":[null,true,null,null]})"));

    // A model without inputs has an empty "di"; one without analog channels an empty "analog".
    TIoPanelState sigma;
    sigma.SetModel(15);
    const QJsonObject s = IoJson(sigma, 15, {});
    EXPECT_TRUE(s.value("di").toArray().isEmpty());
    EXPECT_EQ(s.value("do").toArray().size(), 16);
    EXPECT_TRUE(s.value("do").toArray().at(15).isNull());
    EXPECT_TRUE(s.value("analog").toObject().isEmpty());
}

} // namespace
