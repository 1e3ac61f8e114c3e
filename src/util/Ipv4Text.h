#pragma once
#include <QString>
#include <QtGlobal>

#include <optional>

// IPv4 addresses as users type them: the one reader of every address typed in the
// window, the upgrade dialog and the command line.
//
// Four dot-separated decimal numbers 0..255 of one to three ASCII digits each; blanks
// around the text are ignored, nothing else is. Leading zeros are decimal, as the text
// reads ("10.0.0.010" is 10.0.0.10): the system's and Qt's readers take them as octal
// (10.0.0.8), and short or hexadecimal forms ("10.1", "0x0a.0.0.1") are not addresses
// here. The result is the address as a host-order number (a.b.c.d = a<<24 | ...).
std::optional<quint32> ParseIpv4Text(const QString& text);

// The dotted decimal text of an address, without leading zeros: what goes to sockets,
// settings and comparisons once a typed text has been read.
QString Ipv4Text(quint32 address);

// A typed text in that form, or an empty text when it is no IPv4 address.
QString NormalIpv4Text(const QString& text);
