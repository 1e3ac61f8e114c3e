#pragma once
#include <QList>
#include <QString>
#include <QVector>

#include "ResCatalogue.h"
#include "ResOwnCatalogue.h"

// Told when the texts of the resource strings have changed (a language switch).
class ITranslationListener {
public:
    virtual ~ITranslationListener() = default;
    virtual void TranslationChanged() = 0;
};

struct TrLanguage;

// The registry of resource strings: the group "Custom Resource Strings" with the entries
// of the catalogue, the text each shows now, and the listeners of translation changes.
class TResourceStrings {
public:
    static constexpr const char* GroupName = "Custom Resource Strings";

    // Registers the catalogue's entries in their order, with their English texts, and
    // makes the device core's texts follow VekIO's own resource strings.
    void RegisterCustomStrings();
    void UnregisterCustomStrings();
    bool IsRegistered() const { return FRegistered; }
    // The registered keys in registration order (empty when not registered).
    QList<TRes> Registered() const;

    // The current text: the active language's translation, else the English default.
    QString Text(TRes id) const;
    // VekIO's own strings: the active language's translation, else the built-in text of
    // that language (English when none is active or nothing is registered).
    QString Text(TOwnRes id) const;

    // Drops every replacement, takes each registered key's text (and each of VekIO's own
    // keys') from the language when it has one (nullptr: English), then tells every
    // listener.
    void Retranslate(const TrLanguage* active);
    // Windows locale id of the language applied last; -1 when English.
    qint32 ActiveLocaleId() const { return FActiveLocaleId; }

    void AddListener(ITranslationListener* listener);
    void RemoveListener(ITranslationListener* listener);

    // Back to a fresh program: nothing registered, the core's built-in wording.
    void Reset();

private:
    bool FRegistered = false;
    QVector<QString> FReplacement = QVector<QString>(ResCount);
    QVector<bool> FReplaced = QVector<bool>(ResCount, false);
    QVector<QString> FOwnText = QVector<QString>(OwnResCount);
    QVector<bool> FOwnSet = QVector<bool>(OwnResCount, false);
    qint32 FActiveLocaleId = -1;
    QList<ITranslationListener*> FListeners;
};

// The registry of the process.
TResourceStrings& ResourceStrings();

// The lookup used wherever a resource string is shown: its text at this moment.
QString ResStr(TRes id);
QString OwnResStr(TOwnRes id);

// Windows locale id of the active language (1033 is never active: English means none);
// -1 when no language is active.
qint32 CurrentLocaleId();
