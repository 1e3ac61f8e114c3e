#pragma once
#include <QString>

#include <deque>

// The three versions of a parameter value.
enum TOdrValueVersion : int { ovDef = -1, ovQueried = 0, ovChanged = 1 };

// One parameter of an AT command, with its default, queried and changed value.
class TOdrParam {
public:
    QString sParamOwnCmd;
    QString sParamType;
    QString sParamName;
    QString sParamCaption;
    QString sParamCaptionEn;
    QString sParamHint;
    QString sParamOptional;

    // -1 default, 0 queried, 1 changed; other indexes read the default and write nothing.
    QString Value(int version) const;
    void SetValue(int version, const QString& value);
    QString sParamDef() const { return FsParamDef; }
    QString sParamQueried() const { return FsParamQueried; }
    QString sParamChanged() const { return FsParamChanged; }
    bool bIsChanged() const { return FsParamQueried != FsParamChanged; }

private:
    QString FsParamDef;
    QString FsParamQueried;
    QString FsParamChanged;
};

// The parameters of one command; each version of all of them reads and writes as one
// comma text.
class TOdrParams {
public:
    TOdrParam& Add();
    int Count() const { return int(FItems.size()); }
    TOdrParam& Item(int index) { return FItems.at(std::size_t(index)); }
    const TOdrParam& Item(int index) const { return FItems.at(std::size_t(index)); }
    void Clear() { FItems.clear(); }

    QString Values(int version) const;
    // Item i of the text to parameter i; missing items give empty values, surplus ones
    // are dropped.
    void SetValues(int version, const QString& text);
    QString sParamsDef() const { return Values(ovDef); }
    QString sParamsQueried() const { return Values(ovQueried); }
    QString sParamsChanged() const { return Values(ovChanged); }
    bool bIsParamsChanged() const;

private:
    std::deque<TOdrParam> FItems; // stable addresses for Add()'s reference
};
