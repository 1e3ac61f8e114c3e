#pragma once
#include "discovery/UdpTrx.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

class QCommandLineParser;

// The search options as search, at and config clone --targets-from-search take them.
struct TCliSearchOptions {
    QString word; // empty: the command's default
    quint16 searchPort = TUdpTrx::DefaultSearchPort;
    int waitMs = 1500;
};

// --word TEXT, --search-port N, --wait MS for a parser, and their values checked.
QList<QCommandLineOption> CliSearchOptionList();
bool CliSearchOptionsGiven(const QCommandLineParser& parser);
bool ReadCliSearchOptions(const QCommandLineParser& parser, TCliSearchOptions& options, QString& error);
