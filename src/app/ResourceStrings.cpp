/*
 * Keeps the text that each resource string shows now. Retranslate copies the texts of the active
 * language into arrays indexed by id, with a flag per entry, and then tells the listeners; Text
 * reads the arrays and falls back to English where the flag is off. Registration must come before
 * Retranslate for translations to take effect. It also connects the device core, whose texts are
 * then looked up in the process-wide registry at the moment they are asked for.
 */
#include "ResourceStrings.h"

#include "Localizer.h"
#include "util/CoreTexts.h"

#include <iterator>

namespace {

// Which of VekIO's own strings carries each text of the device core.
const TOwnRes CoreTextKeys[] = {
    TOwnRes::resWarnPortNotOpen,
    TOwnRes::resWarnDevNotConnected,
    TOwnRes::resWarnSelectDevIdFirst,
    TOwnRes::resWarnChooseDevIdFirst,
    TOwnRes::resWarnChooseDevId,
    TOwnRes::resWarnNumberOutOfRange,
    TOwnRes::resWarnDataTimeout,
    TOwnRes::resWarnDataError,
    TOwnRes::resWarnBadInput,
    TOwnRes::resWarnBadFormat,
    TOwnRes::resWarnScanRunning,
    TOwnRes::resHintConnected,
    TOwnRes::resWarnSocketError,
    TOwnRes::resWarnConnectionLost,
    TOwnRes::resWarnSerialPortLost,
    TOwnRes::resWarnUnanswered,
    TOwnRes::resWarnTempRange,
    TOwnRes::resWarnTempChangeRange,
    TOwnRes::resWarnVoltageRange,
    TOwnRes::resWarnCurrentRange,
    TOwnRes::resWarnChooseAction,
    TOwnRes::resWarnChooseInput,
    TOwnRes::resWarnPortIsOccupied,
    TOwnRes::resWarnUdpBindFailed,
    TOwnRes::resLogUdpDatagramCut,
    TOwnRes::resWarnDevicesFull,
    TOwnRes::resFwUpFail,
    TOwnRes::resFwFailRefused,
    TOwnRes::resFwFailSilent,
    TOwnRes::resFwFailEndRefused,
    TOwnRes::resFwFailEndSilent,
    TOwnRes::resFwFailCancelled,
    TOwnRes::resFwImageTooLarge,
    TOwnRes::resFwImageUnreadable,
    TOwnRes::resFwImageMissing,
    TOwnRes::resFwImageEmpty,
    TOwnRes::resFwPortBeOccupied,
    TOwnRes::resFwRequestFile,
    TOwnRes::resFwUpWord,
    TOwnRes::resFwSuccess,
    TOwnRes::resFwFailure,
    TOwnRes::resFwStep1,
    TOwnRes::resFwStep2,
    TOwnRes::resFwStep3,
    TOwnRes::resFwMacNotMatch,
    TOwnRes::resFwTagMismatch,
    TOwnRes::resFwOutTime,
    TOwnRes::resFwPlsWait,
    TOwnRes::resFwPlsWaitMoment,
    TOwnRes::resWarnFwNeedPrivilege,
    TOwnRes::resWarnFwStartFailed,
    TOwnRes::resHintFwClosed,
    TOwnRes::resWarnEmptyValue,
    TOwnRes::resHintLineEchoes,
    TOwnRes::resHintPeerRepeats,
#define VEKIO_CONFIG_TEXT(id, en) TOwnRes::res##id,
#include "util/ConfigCoreTexts.inc"
#undef VEKIO_CONFIG_TEXT
};
// This checks the count only. The entries must also stand in the order of TCoreText, since
// CoreTextOf uses the id as the index.
static_assert(std::size(CoreTextKeys) == std::size_t(CoreTextCount));

QString CoreTextOf(TCoreText id)
{
    const int i = int(id);
    return i >= 0 && i < CoreTextCount ? OwnResStr(CoreTextKeys[i]) : QString();
}

} // namespace

TResourceStrings& ResourceStrings()
{
    // Created on the first call and shared by the free lookup functions below.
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
    // Every text starts in English, and listeners are not told; a language shows only after the
    // next Retranslate.
    FRegistered = true;
    FReplaced.fill(false);
    FOwnSet.fill(false);
    // CoreTextOf reads through ResourceStrings(), so the core follows the process registry
    // whichever object registers.
    SetCoreTextSource(CoreTextOf);
}

// Listeners stay on the list and are not told of the return to English.
void TResourceStrings::UnregisterCustomStrings()
{
    FRegistered = false;
    FReplaced.fill(false);
    FOwnSet.fill(false);
    FActiveLocaleId = -1;
    SetCoreTextSource(nullptr);
}

// Assigning a new object also empties the listener list, which UnregisterCustomStrings leaves
// alone.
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
    // The flag decides, not the stored text: FReplacement may still hold a string of an earlier
    // language, and a translation that is present but empty is shown as empty.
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
    // Cleared before anything is copied, so a key the new language lacks falls back to English and
    // not to the text of the language before.
    FReplaced.fill(false);
    FOwnSet.fill(false);
    // Set even when nothing is registered; in that case the texts stay English while the locale id
    // is that of the language.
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
            // If the key is missing, locale 2052 gets the Chinese text and 1031 the English one.
            // The flag is set in both cases, unlike for the catalogue entries above.
            const auto it = active->Translations.find(OwnKey(TOwnRes(i)));
            FOwnText[i] = it != active->Translations.end() ? it->second : OwnBuiltIn(TOwnRes(i), active->LocaleId);
            FOwnSet[i] = true;
        }
    }
    // A listener may unregister itself while being told.
    const QList<ITranslationListener*> listeners = FListeners;
    // The loop runs over the copy but asks the live list, so a listener removed by an earlier one
    // is skipped. One added during the loop is first told at the next switch.
    for (ITranslationListener* l : listeners)
        if (FListeners.contains(l))
            l->TranslationChanged();
}

void TResourceStrings::AddListener(ITranslationListener* listener)
{
    // Null is ignored, and a listener added twice is still told once per switch. The registry
    // keeps a bare pointer and does not own it, so a listener must be removed before it is
    // destroyed.
    if (listener && !FListeners.contains(listener))
        FListeners.append(listener);
}

void TResourceStrings::RemoveListener(ITranslationListener* listener)
{
    FListeners.removeAll(listener);
}
