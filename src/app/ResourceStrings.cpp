#include "ResourceStrings.h"

#include "Localizer.h"
#include "util/CoreTexts.h"

#include <iterator>
#include <variant>

namespace {

// Which string carries each text of the device and firmware core: one of VekIO's own, or
// a catalogue entry where the catalogue has the text.
// clang-format off
const std::variant<TOwnRes, TRes> CoreTextKeys[] = {
    TOwnRes::resWarnPortNotOpen,      TOwnRes::resWarnDevNotConnected, TOwnRes::resWarnSelectDevIdFirst,
    TOwnRes::resWarnChooseDevIdFirst, TOwnRes::resWarnChooseDevId,     TOwnRes::resWarnNumberOutOfRange,
    TOwnRes::resWarnDataTimeout,      TOwnRes::resWarnDataError,       TOwnRes::resWarnBadInput,
    TOwnRes::resWarnBadFormat,        TOwnRes::resWarnScanRunning,     TOwnRes::resHintConnected,
    TOwnRes::resWarnSocketError,      TOwnRes::resWarnConnectionLost,  TOwnRes::resWarnSerialPortLost,
    TOwnRes::resWarnUnanswered,       TOwnRes::resWarnTempRange,       TOwnRes::resWarnTempChangeRange,
    TOwnRes::resWarnVoltageRange,     TOwnRes::resWarnCurrentRange,    TOwnRes::resWarnChooseAction,
    TOwnRes::resWarnChooseInput,
    TRes::resPortBeOccupied,          TRes::resRequestFile,            TRes::resFwUp,
    TRes::resSuccess,                 TRes::resFailure,                TRes::resFwUp1EnterState,
    TRes::resFwUp2VerifyInfo,         TRes::resFwUp3TransferFile,      TRes::resMacNotMatch,
    TRes::resFwTagNotMatch,           TRes::resOutTime,                TRes::resPlsWait,
    TRes::resPlsWaitMoment,           TOwnRes::resWarnFwNeedPrivilege, TOwnRes::resWarnFwStartFailed,
    TOwnRes::resHintFwClosed,
};
// clang-format on
static_assert(std::size(CoreTextKeys) == std::size_t(CoreTextCount));

QString CoreTextOf(TCoreText id)
{
    const int i = int(id);
    if (i < 0 || i >= CoreTextCount)
        return QString();
    return std::visit([](auto key) { return ResourceStrings().Text(key); }, CoreTextKeys[i]);
}

} // namespace

TResourceStrings& ResourceStrings()
{
    static TResourceStrings strings;
    return strings;
}

QString ResStr(TRes id)
{
    return ResourceStrings().Text(id);
}

QString OwnResStr(TOwnRes id)
{
    return ResourceStrings().Text(id);
}

qint32 CurrentLocaleId()
{
    return ResourceStrings().ActiveLocaleId();
}

void TResourceStrings::RegisterCustomStrings()
{
    FRegistered = true;
    FReplaced.fill(false);
    FOwnSet.fill(false);
    SetCoreTextSource(CoreTextOf);
}

void TResourceStrings::UnregisterCustomStrings()
{
    FRegistered = false;
    FReplaced.fill(false);
    FOwnSet.fill(false);
    FActiveLocaleId = -1;
    SetCoreTextSource(nullptr);
}

void TResourceStrings::Reset()
{
    *this = TResourceStrings();
    SetCoreTextSource(nullptr);
}

QList<TRes> TResourceStrings::Registered() const
{
    QList<TRes> ids;
    if (FRegistered)
        for (int i = 0; i < ResCount; ++i)
            ids << TRes(i);
    return ids;
}

QString TResourceStrings::Text(TRes id) const
{
    const int i = int(id);
    if (i < 0 || i >= ResCount)
        return {};
    return FReplaced[i] ? FReplacement[i] : ResEnglish(id);
}

QString TResourceStrings::Text(TOwnRes id) const
{
    const int i = int(id);
    if (i < 0 || i >= OwnResCount)
        return {};
    return FOwnSet[i] ? FOwnText[i] : OwnEnglish(id);
}

void TResourceStrings::Retranslate(const TrLanguage* active)
{
    FReplaced.fill(false);
    FOwnSet.fill(false);
    FActiveLocaleId = active ? active->LocaleId : -1;
    if (FRegistered && active) {
        for (int i = 0; i < ResCount; ++i) {
            const auto it = active->Translations.find(ResKey(TRes(i)));
            if (it != active->Translations.end()) {
                FReplacement[i] = it->second;
                FReplaced[i] = true;
            }
        }
        // A Language.ini written before a key existed lacks it: the language's built-in
        // text stands in, so a Chinese window never shows an English warning.
        for (int i = 0; i < OwnResCount; ++i) {
            const auto it = active->Translations.find(OwnKey(TOwnRes(i)));
            FOwnText[i] = it != active->Translations.end() ? it->second : OwnBuiltIn(TOwnRes(i), active->LocaleId);
            FOwnSet[i] = true;
        }
    }
    // A listener may unregister itself while being told.
    const QList<ITranslationListener*> listeners = FListeners;
    for (ITranslationListener* l : listeners)
        if (FListeners.contains(l))
            l->TranslationChanged();
}

void TResourceStrings::AddListener(ITranslationListener* listener)
{
    if (listener && !FListeners.contains(listener))
        FListeners.append(listener);
}

void TResourceStrings::RemoveListener(ITranslationListener* listener)
{
    FListeners.removeAll(listener);
}
