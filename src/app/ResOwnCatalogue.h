#pragma once
#include <QString>

// VekIO's own resource strings (ResOwnCatalogue.inc), kept apart from the registered
// catalogue so that its keys and their order stay as they are.
enum class TOwnRes : int {
#define VEKIO_OWN(id, en, zh) id,
#include "ResOwnCatalogue.inc"
#undef VEKIO_OWN
    Count
};

inline constexpr int OwnResCount = int(TOwnRes::Count);

QString OwnKey(TOwnRes id);
QString OwnEnglish(TOwnRes id);
QString OwnChinese(TOwnRes id);
// The built-in text for a language without a translation of the key: Chinese for
// locale 2052, English for every other locale (and for none).
QString OwnBuiltIn(TOwnRes id, qint32 locale);
