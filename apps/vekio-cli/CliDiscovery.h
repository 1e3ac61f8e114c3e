#pragma once
#include "CliSearchOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

// vekio-cli search and at: the network search on UDP and AT orders to a found module.
struct TCliDiscoveryOptions {
    enum TCommand { Search, At } command = Search;
    TCliSearchOptions search{QStringLiteral("NET-IO")};
    QString ip;   // at: the module
    QString text; // at: the order
    bool json = false;
    bool verbose = false;
};

// Whether the command line asks for search or at (then parsed here, not by the
// Modbus command parser).
bool IsDiscoveryCommandLine(const QStringList& arguments);
std::optional<TCliDiscoveryOptions> ParseCliDiscoveryOptions(const QStringList& arguments, QString& error);
QString CliDiscoveryUsage();

// Runs the command; the exit status (0, 2, 3 no usable binding, 4 order failed).
int RunCliDiscovery(const TCliDiscoveryOptions& options);
