/*
 * Turns log calls into pane lines. The Add functions choose kind, source and tag, the F forms
 * format their text first, and all of them end in AddLine. That function drops muted traffic,
 * takes the lock, clears an overfull pane, then writes the header from BuildHeader and the message
 * in the style LineKindStyle gives its kind. The header parts come from HeadFilter, which is read
 * anew for each entry.
 */
#include "RichEditCtrl.h"

#include "util/FormatText.h"

#include <QDateTime>

bool ShowStream = true;

const TLineKindStyle& LineKindStyle(TeLineType kind)
{
    // Indexed by the enum's ordinal, so the rows must keep the order of TeLineType.
    static const TLineKindStyle styles[] = {
        {"Tx ->", TLogColour::Blue, false},        // ltTx
        {"Rx <-", TLogColour::Green, false},       // ltRxOk
        {"Rx <-", TLogColour::Red, true},          // ltRxErr
        {"Rx <-", TLogColour::WindowText, true},   // ltRxOther
        {"Hint", TLogColour::WindowText, true},    // ltHint
        {"Warn", TLogColour::Red, true},           // ltWarn
        {"Success", TLogColour::Green, true},      // ltOk
        {"Custom", TLogColour::WindowText, true},  // ltCustom
    };
    const int i = static_cast<int>(kind);
    // A value outside 0..7 falls back to the last row, the custom style, instead of reading past
    // the table.
    return styles[(i >= 0 && i < 8) ? i : 7];
}

QString HexAscTag(THexAscType hat)
{
    switch (hat) {
    case haHex:
        return QStringLiteral("[Hex]");
    case haAsc:
        return QStringLiteral("[Asc]");
    default:
        return QString();
    }
}

// The pane is not owned and must outlive the controller. It may be null: entries are then dropped
// and saving returns false.
TRichEditCtrl::TRichEditCtrl(ILogPane* pane, const QString& whois) : Whois(whois), FEdt(pane) {}

QString TRichEditCtrl::BuildHeader(TeLineType kind, const QString& whois, THexAscType hat) const
{
    // Parts are appended in a fixed order, whatever the filter's contents. With the default
    // filter, a warning without a source at 09:05:07.042 gives ">[Warn][09:05:07:042]".
    QString h = QStringLiteral(">");
    if (HeadFilter.Contains(htLineType))
        h += QLatin1Char('[') + QLatin1String(LineKindStyle(kind).label) + QLatin1Char(']');
    if (!whois.isEmpty() && HeadFilter.Contains(htWhois))
        h += QLatin1Char('[') + whois + QLatin1Char(']');
    if (HeadFilter.Contains(htDate))
        h += QDate::currentDate().toString(QStringLiteral("'['yyyy-MM-dd']'"));
    if (HeadFilter.Contains(htTime))
        h += QTime::currentTime().toString(QStringLiteral("'['hh:mm:ss:zzz']'"));
    if (HeadFilter.Contains(htHexAscType))
        h += HexAscTag(hat);
    return h;
}

void TRichEditCtrl::AddLine(const QString& asMsg, TeLineType aLineType, const QString& asWhois, THexAscType aHat,
                            const QString& asMd)
{
    // Relies on the four traffic kinds coming first in the enum (ordinals 0..3).
    if (!ShowStream && aLineType <= ltRxOther)
        return;
    if (!FEdt)
        return;
    // The mutex is recursive, so a pane that logs through this controller while appending does not
    // deadlock.
    QMutexLocker lock(&FLock);
    FEdt->BeginUpdate();
    try {
        // Checked before the header goes in, so clearing cannot part a header from its message.
        if (FEdt->LineCount() > MaxPaneLines)
            FEdt->Clear();
        if (!HeadFilter.Contains(htNull)) {
            const QString header = BuildHeader(aLineType, asWhois, aHat);
            // A length of 1 is the bare ">": no part was selected, or the only one was an empty
            // source. No header line is written then.
            if (header.size() > 1)
                FEdt->AppendLine(header, TLogColour::WindowText, HeadFontSize, false);
        }
        const TLineKindStyle& style = LineKindStyle(aLineType);
        FEdt->AppendLine(asMd + asMsg, style.colour, MsgFontSize, style.bold);
        FEdt->ScrollToEndQueued();
    } catch (...) {
        // A failed entry is lost; logging never takes the caller down.
    }
    // Outside the try block, so it balances BeginUpdate even after a failed append.
    FEdt->EndUpdate();
}

void TRichEditCtrl::AddLineF(const QString& asMsg, const QVariantList& args, TeLineType aLineType,
                            const QString& asWhois, THexAscType aHat, const QString& asMd)
{
    // When formatting yields no text the whole entry is dropped, without a substitute line.
    const std::optional<QString> text = FormatText(asMsg, args);
    if (!text)
        return;
    // The prefix is already joined here and not passed on, or it would appear twice.
    AddLine(asMd + *text, aLineType, asWhois, aHat);
}

void TRichEditCtrl::AddTx(const QString& sStr, THexAscType aHat, const QString& asMd)
{
    AddLine(asMd + sStr, ltTx, Whois, aHat);
}
void TRichEditCtrl::AddRxOk(const QString& sStr, THexAscType aHat, const QString& asMd)
{
    AddLine(asMd + sStr, ltRxOk, Whois, aHat);
}
void TRichEditCtrl::AddRxErr(const QString& sStr, THexAscType aHat, const QString& asMd)
{
    AddLine(asMd + sStr, ltRxErr, Whois, aHat);
}
void TRichEditCtrl::AddRxOther(const QString& sStr, THexAscType aHat, const QString& asMd)
{
    AddLine(asMd + sStr, ltRxOther, Whois, aHat);
}

void TRichEditCtrl::AddWarn(const QString& sStr, const QString& aTmpWhois, const QString& asMd)
{
    // An empty aTmpWhois means the controller's own Whois; a given one replaces it for this entry
    // only.
    AddLine(asMd + sStr, ltWarn, TmpWhois(aTmpWhois), haUnknow);
}
void TRichEditCtrl::AddHint(const QString& sStr, const QString& aTmpWhois, const QString& asMd)
{
    AddLine(asMd + sStr, ltHint, TmpWhois(aTmpWhois), haUnknow);
}
void TRichEditCtrl::AddOk(const QString& sStr, const QString& aTmpWhois, const QString& asMd)
{
    AddLine(asMd + sStr, ltOk, TmpWhois(aTmpWhois), haUnknow);
}

void TRichEditCtrl::AddWarnF(const QString& asMsg, const QVariantList& args, const QString& aTmpWhois,
                            const QString& asMd)
{
    // The prefix is handed on unformatted, so placeholders in it stay as they are.
    if (const auto text = FormatText(asMsg, args))
        AddWarn(*text, aTmpWhois, asMd);
}
void TRichEditCtrl::AddHintF(const QString& asMsg, const QVariantList& args, const QString& aTmpWhois,
                            const QString& asMd)
{
    if (const auto text = FormatText(asMsg, args))
        AddHint(*text, aTmpWhois, asMd);
}
void TRichEditCtrl::AddOkF(const QString& asMsg, const QVariantList& args, const QString& aTmpWhois,
                          const QString& asMd)
{
    if (const auto text = FormatText(asMsg, args))
        AddOk(*text, aTmpWhois, asMd);
}

bool TRichEditCtrl::Save2File(const QString& asFileName) const
{
    return FEdt && FEdt->SaveToFile(asFileName);
}
