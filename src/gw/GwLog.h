#pragma once
#include <QString>
#include <functional>

enum class TGwLogLevel { Debug, Info, Warning, Error };

// Where the gateway's parts write their log lines: the program prints them on
// stderr, tests collect them. A password never goes into one.
using TGwLog = std::function<void(TGwLogLevel level, const QString& text)>;
