/*
 * Holds parameter values in three versions and moves one version of a whole command to or from one
 * text, matching items to parameters by position.
 */
#include "discovery/OdrParam.h"

#include "discovery/CommaText.h"

QString TOdrParam::Value(int version) const
{
    switch (version) {
    case ovQueried: return FsParamQueried;
    case ovChanged: return FsParamChanged;
    default: return FsParamDef;
    }
}

void TOdrParam::SetValue(int version, const QString& value)
{
    switch (version) {
    case ovDef: FsParamDef = value; break;
    case ovQueried: FsParamQueried = value; break;
    case ovChanged: FsParamChanged = value; break;
    default: break;
    }
}

TOdrParam& TOdrParams::Add()
{
    return FItems.emplace_back();
}

QString TOdrParams::Values(int version) const
{
    QStringList items;
    for (const TOdrParam& p : FItems)
        items << p.Value(version);
    return JoinCommaText(items);
}

void TOdrParams::SetValues(int version, const QString& text)
{
    // With three parameters, "1,2" stores 1, 2 and an empty value. Blanks split too, so "a b"
    // fills two parameters.
    const QStringList items = SplitDelimited(text);
    for (std::size_t i = 0; i < FItems.size(); ++i)
        FItems[i].SetValue(version, qsizetype(i) < items.size() ? items[qsizetype(i)] : QString());
}

// A command without parameters counts as unchanged.
bool TOdrParams::bIsParamsChanged() const
{
    for (const TOdrParam& p : FItems)
        if (p.bIsChanged())
            return true;
    return false;
}
