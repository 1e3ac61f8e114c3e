/*
 * Expands ResOwnCatalogue.inc into a table indexed by TOwnRes and reads keys and built-in texts
 * from it.
 */
#include "ResOwnCatalogue.h"

#include <iterator>

namespace {

struct TrOwnEntry {
    const char* Key;
    const char* English;
    const char* Chinese;
};

const TrOwnEntry Table[] = {
#define VEKIO_OWN(id, en, zh) {#id, en, zh},
#include "ResOwnCatalogue.inc"
#undef VEKIO_OWN
};
static_assert(std::size(Table) == std::size_t(OwnResCount));

const TrOwnEntry& Entry(TOwnRes id)
{
    static const TrOwnEntry none{"", "", ""};
    // An id out of range, TOwnRes::Count included, yields empty texts instead of a read past the
    // table.
    const int i = int(id);
    return i >= 0 && i < OwnResCount ? Table[i] : none;
}

} // namespace

QString OwnKey(TOwnRes id)
{
    return QString::fromLatin1(Entry(id).Key);
}
QString OwnEnglish(TOwnRes id)
{
    return QString::fromUtf8(Entry(id).English);
}
QString OwnChinese(TOwnRes id)
{
    return QString::fromUtf8(Entry(id).Chinese);
}

QString OwnBuiltIn(TOwnRes id, qint32 locale)
{
    return locale == 2052 ? OwnChinese(id) : OwnEnglish(id);
}
