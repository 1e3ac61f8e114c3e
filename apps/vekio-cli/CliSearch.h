#pragma once
#include "CliSearchOptions.h"
#include "discovery/UdpTrx.h"
#include "log/MemoryLogPane.h"

#include <QJsonObject>
#include <QString>

#include <functional>

// One network search of vekio-cli: binds the search port on every local IPv4 address,
// broadcasts the word through each and collects the answers. Warnings (a held port,
// a failed bind) go to stderr, the whole traffic too with `verbose`.
class TCliSearch {
public:
    TCliSearch(const TCliSearchOptions& options, bool verbose);

    // Starts the search; `found` sees each new module as it answers. False, with the
    // reason on stderr, when no local address could be bound.
    bool Start(std::function<void(TDevice*)> found = nullptr);
    // Until `done` holds (never, when not given) or the search window has passed.
    void Wait(const std::function<bool()>& done = nullptr);

    TUdpTrx& Trx() { return FTrx; }
    const TCliSearchOptions& Options() const { return FOptions; }
    // What a search prints of a module in JSON: ip, name, mac, id, binding.
    static QJsonObject DeviceJson(const TDevice& dev);

private:
    TCliSearchOptions FOptions;
    TMemoryLogPane FPane;
    TUdpTrx FTrx;
    bool FWarning = false; // the line after a warning's header is its text
};
