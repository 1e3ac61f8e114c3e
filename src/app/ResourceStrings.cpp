#include "ResourceStrings.h"

#include "Localizer.h"

TResourceStrings& ResourceStrings()
{
    static TResourceStrings strings;
    return strings;
}

QString ResStr(TRes id)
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
}

void TResourceStrings::UnregisterCustomStrings()
{
    FRegistered = false;
    FReplaced.fill(false);
    FActiveLocaleId = -1;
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

void TResourceStrings::Retranslate(const TrLanguage* active)
{
    FReplaced.fill(false);
    FActiveLocaleId = active ? active->LocaleId : -1;
    if (FRegistered && active) {
        for (int i = 0; i < ResCount; ++i) {
            const auto it = active->Translations.find(ResKey(TRes(i)));
            if (it != active->Translations.end()) {
                FReplacement[i] = it->second;
                FReplaced[i] = true;
            }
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
