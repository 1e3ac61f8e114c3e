#pragma once
#include <QString>

// What became of a report or logic write; only Sent put a request on the queue.
struct TWriteOutcome {
    enum TKind {
        Sent,
        NotConnected, // the connection check failed (it warned)
        NoBinding,    // the model has no such register or row
        NotANumber,   // `text` is the text that does not read as a number
        Refused,      // a value out of range or a missing choice; `text` is the warning
        Empty,        // a box the write needs is empty; `text` is the warning
        Nothing,      // nothing to do (a box not ticked, a row not enabled)
    };
    TKind kind = Nothing;
    QString text;

    bool sent() const { return kind == Sent; }
};
