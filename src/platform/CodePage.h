#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Conversions between text and the single- and double-byte Windows code pages that older
// translation files use (936 for Simplified Chinese, 950, 1251, 1252, ...). ok is false
// when the code page is unknown here or the input holds bytes or characters it cannot map;
// undecodable bytes then become U+FFFD.
QString DecodeCodePage(QByteArrayView bytes, int codePage, bool* ok = nullptr);
QByteArray EncodeCodePage(const QString& text, int codePage, bool* ok = nullptr);
// True when conversions for this code page are available.
bool IsCodePageSupported(int codePage);
