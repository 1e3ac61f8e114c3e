#pragma once
#include "EnumSet.h"
#include "LogPane.h"

#include <QRecursiveMutex>
#include <QString>
#include <QVariantList>

// How a channel renders data bytes: hexadecimal, text, or (haUnknow) both; in the
// header haUnknow means "no rendering tag".
enum THexAscType { haHex, haAsc, haUnknow };
// Kind of a log entry.
enum TeLineType { ltTx, ltRxOk, ltRxErr, ltRxOther, ltHint, ltWarn, ltOk, ltCustom };
// Parts of the header line; htNull suppresses the header altogether.
enum TeHeadType { htNull, htLineType, htHexAscType, htWhois, htDate, htTime };

using TsetLineType = TEnumSet<TeLineType>;
using TsetHeadType = TEnumSet<TeHeadType>;

// Header set of the UDP search endpoint's controller.
inline constexpr TsetHeadType DefaultHeadFilter{htLineType, htHexAscType, htWhois, htTime};

// Program-wide stream switch: when false, traffic entries (Tx/Rx kinds) are dropped
// by every controller; hints, warnings and the like are always written.
extern bool ShowStream;

// Fixed look of each entry kind.
struct TLineKindStyle {
    const char* label;
    TLogColour colour;
    bool bold;
};
const TLineKindStyle& LineKindStyle(TeLineType kind);
// Header tag of a rendering: "[Hex]", "[Asc]" or nothing.
QString HexAscTag(THexAscType hat);

// Formats entries into a log pane: an optional header line (">" followed by
// bracketed kind, source, date, time and rendering tag) and a coloured message
// line. Several controllers may share one pane. Writing never throws: an entry
// that fails is lost silently.
class TRichEditCtrl {
public:
    TRichEditCtrl(ILogPane* pane, const QString& whois);

    ILogPane* Pane() const { return FEdt; }

    TsetLineType LineFilter = {};
    TsetHeadType HeadFilter{htLineType, htWhois, htTime};
    int HeadFontSize = 8;
    int MsgFontSize = 24;
    QString Whois;
    THexAscType DataHexAscType = haHex;

    // The one operation that writes.
    void AddLine(const QString& asMsg, TeLineType aLineType, const QString& asWhois, THexAscType aHat,
                 const QString& asMd = QString());
    // The formatted forms (…F) apply args to asMsg first, then prefix asMd.
    void AddLineF(const QString& asMsg, const QVariantList& args, TeLineType aLineType, const QString& asWhois,
                 THexAscType aHat, const QString& asMd = QString());

    void AddTx(const QString& sStr, THexAscType aHat, const QString& asMd = QString());
    void AddRxOk(const QString& sStr, THexAscType aHat, const QString& asMd = QString());
    void AddRxErr(const QString& sStr, THexAscType aHat, const QString& asMd = QString());
    void AddRxOther(const QString& sStr, THexAscType aHat, const QString& asMd = QString());

    void AddWarn(const QString& sStr, const QString& aTmpWhois = QString(), const QString& asMd = QString());
    void AddHint(const QString& sStr, const QString& aTmpWhois = QString(), const QString& asMd = QString());
    void AddOk(const QString& sStr, const QString& aTmpWhois = QString(), const QString& asMd = QString());
    void AddWarnF(const QString& asMsg, const QVariantList& args, const QString& aTmpWhois = QString(),
                 const QString& asMd = QString());
    void AddHintF(const QString& asMsg, const QVariantList& args, const QString& aTmpWhois = QString(),
                 const QString& asMd = QString());
    void AddOkF(const QString& asMsg, const QVariantList& args, const QString& aTmpWhois = QString(),
               const QString& asMd = QString());

    bool Save2File(const QString& asFileName) const;

    // The pane is cleared before an entry when it holds more lines than this.
    static constexpr qint64 MaxPaneLines = 0xFFFFFF;

    // The logging rule of the channels: hint, warning, success and custom lines are
    // written without a rendering tag whatever the caller gave; traffic lines keep it.
    static THexAscType ChannelHat(TeLineType kind, THexAscType given)
    {
        return kind > ltRxOther ? haUnknow : given;
    }

private:
    QString BuildHeader(TeLineType kind, const QString& whois, THexAscType hat) const;
    QString TmpWhois(const QString& aTmpWhois) const { return aTmpWhois.isEmpty() ? Whois : aTmpWhois; }

    ILogPane* FEdt;
    QRecursiveMutex FLock;
};
