#pragma once
#include <QList>
#include <QString>

// A resource string of the program. Code names a fixed entry (TRes::resSuccess) and reads
// its current text through ResStr() (ResourceStrings.h); only the translation machinery
// uses the key texts.
enum class TRes : int {
#define VEKIO_RES(id, en, zh, review) id,
#define VEKIO_RES_NAMED(id, key, en, zh, review) id,
#define VEKIO_RES_EXTRA(key, zh)
#include "ResCatalogue.inc"
#undef VEKIO_RES
#undef VEKIO_RES_NAMED
#undef VEKIO_RES_EXTRA
    Count
};

inline constexpr int ResCount = int(TRes::Count);

// Which texts of an entry are drafts to be reviewed.
enum TResReview { rvNone, rvEnglish, rvChinese, rvBoth };

struct TrResEntry {
    const char* Key;
    const char* English; // the built-in default
    const char* Chinese; // the text of the default translation for locale 2052
    TResReview Review;
};

// The table, in registration order (keys sorted without letter case), indexed by TRes.
const TrResEntry& ResEntry(TRes id);
QString ResKey(TRes id);
QString ResEnglish(TRes id);
QString ResChinese(TRes id);
// The entry with this key (letter case ignored); false when there is none.
bool FindRes(const QString& key, TRes* id);

// Keys of the default translation that nothing registers, with their Chinese texts.
struct TrExtraTranslation {
    const char* Key;
    const char* Chinese;
};
QList<TrExtraTranslation> ExtraTranslations();
