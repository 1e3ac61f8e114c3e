#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// A command payload as it came from the broker: untrusted bytes. Either plain text
// ("on", "Pump 3", "19200 EVEN 8 1") or a JSON object {"id": …, "value": …} whose id
// is echoed in the result (what MQTT 3.1.1 offers in place of correlation data).
struct TGwPayload {
    QString id; // empty when none was given
    bool hasValue = false;
    QString text;     // the plain text, or the value as text
    QStringList list; // a JSON list value, one text per entry
    bool isList = false;
    QString error; // why it is refused; empty when it is usable
};

namespace GwPayload {
constexpr int MaxIdLength = 128;
constexpr int MaxListEntries = 8;

TGwPayload Parse(const QByteArray& payload, int maxBytes);
// on/off, 1/0, true/false in any case; nothing for anything else.
std::optional<bool> OnOff(const QString& text);
} // namespace GwPayload
