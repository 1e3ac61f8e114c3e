#pragma once
#include <QString>
#include <QStringList>

// The three list-in-one-text forms the AT protocol uses. Every function takes any text
// (received bytes included) and never reads past its end.

// Splits the way a parameter list is written: items end at `delimiter`, and also at
// blanks and control characters; blanks before an item are skipped; double quotes
// are ordinary characters. "a b,c" gives a, b, c; "a,,b" gives a, "", b; a trailing
// delimiter gives a last empty item.
QStringList SplitDelimited(const QString& text, QChar delimiter = QLatin1Char(','));

// Joins items with commas; an item holding a blank, a comma or a double quote is put
// in double quotes (inner quotes doubled).
QString JoinCommaText(const QStringList& items);

// Splits a search answer: only commas separate (blanks and line breaks stay in the
// field); a field that begins with a double quote runs to its closing quote, a doubled
// quote inside standing for one, and is kept without the quotes.
QStringList SplitSearchAnswer(const QString& text);

// A whole decimal integer that fits in 32 bits, with an optional sign; nothing else
// (no blanks, no line break).
bool IsIntegerText(const QString& text, int* value = nullptr);

// A dotted IPv4 address as a search answer gives it: split as SplitDelimited with '.',
// exactly four parts, each an integer 0..255.
bool IsDottedIpv4(const QString& text);
