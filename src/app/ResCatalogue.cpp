/*
 * Builds the string catalogue by including ResCatalogue.inc several times with different macro
 * definitions, so keys, texts and enum values come from one list. One pass fills the table indexed
 * by TRes, another the extra translations that have no TRes. A hash built on first use finds an
 * entry by its key.
 */
#include "ResCatalogue.h"

#include <QHash>

#include <iterator>

namespace {

// The key is the identifier itself for VEKIO_RES, and a separate text for VEKIO_RES_NAMED.
const TrResEntry Table[] = {
#define VEKIO_RES(id, en, zh, review) {#id, en, zh, review},
#define VEKIO_RES_NAMED(id, key, en, zh, review) {key, en, zh, review},
#define VEKIO_RES_EXTRA(key, zh)
#include "ResCatalogue.inc"
#undef VEKIO_RES
#undef VEKIO_RES_NAMED
#undef VEKIO_RES_EXTRA
};
static_assert(std::size(Table) == std::size_t(ResCount));

const TrExtraTranslation Extras[] = {
#define VEKIO_RES(id, en, zh, review)
#define VEKIO_RES_NAMED(id, key, en, zh, review)
#define VEKIO_RES_EXTRA(key, zh) {key, zh},
#include "ResCatalogue.inc"
#undef VEKIO_RES
#undef VEKIO_RES_NAMED
#undef VEKIO_RES_EXTRA
};

// Keys are lowered here and in FindRes; both sides must do the same or lookups miss.
const QHash<QString, TRes>& KeyIndex()
{
    static const QHash<QString, TRes> index = [] {
        QHash<QString, TRes> h;
        for (int i = 0; i < ResCount; ++i)
            h.insert(QString::fromLatin1(Table[i].Key).toLower(), TRes(i));
        return h;
    }();
    return index;
}

} // namespace

const TrResEntry& ResEntry(TRes id)
{
    static const TrResEntry none{"", "", "", rvNone};
    // TRes::Count and other values out of range get the empty entry, so the returned reference is
    // valid for any id.
    const int i = int(id);
    return i >= 0 && i < ResCount ? Table[i] : none;
}

QString ResKey(TRes id)
{
    return QString::fromLatin1(ResEntry(id).Key);
}
QString ResEnglish(TRes id)
{
    return QString::fromUtf8(ResEntry(id).English);
}
QString ResChinese(TRes id)
{
    return QString::fromUtf8(ResEntry(id).Chinese);
}

bool FindRes(const QString& key, TRes* id)
{
    const auto it = KeyIndex().constFind(key.toLower());
    if (it == KeyIndex().constEnd())
        return false;
    if (id)
        *id = it.value();
    return true;
}

QList<TrExtraTranslation> ExtraTranslations()
{
    return QList<TrExtraTranslation>(std::begin(Extras), std::end(Extras));
}
