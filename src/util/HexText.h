#pragma once
#include <QByteArray>
#include <QString>

// Small text helpers shared by every layer.

// Bytes as two upper-case hex digits each, every pair followed by `separator`
// ("01 03 00 00 " for the default blank). An empty separator gives "01030000".
QString BytesToHex(const QByteArray& bytes, const QString& separator = QStringLiteral(" "));

// Hex text to bytes: blanks (spaces, tabs, line breaks) are ignored, every pair of
// hex digits is one byte. Returns false (and leaves `out` empty) when a pair is not
// a hexadecimal number. A lone last digit is ignored here; callers that count it as
// a byte (the raw console) do so themselves.
bool HexToBytes(const QString& text, QByteArray& out);

// True when every character is a hex digit (0-9, A-F, a-f). The empty text passes.
bool IsHexDigits(const QString& text);

// Exactly 12 hexadecimal digits, nothing else.
bool IsMacText(const QString& text);
