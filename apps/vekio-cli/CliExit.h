#pragma once

// The exit statuses of vekio-cli: one table for every command, so that a script tells
// what went wrong the same way whichever command it ran.
enum TCliExit : int {
    // The command did everything it was asked to.
    ExitOk = 0,
    // A usage error, or an input refused before anything was sent: a value out of its
    // range, a file that cannot be read or written.
    ExitUsage = 2,
    // What the command works through could not be had: a port that cannot be opened or
    // bound (held by another program, missing privileges), a module that cannot be
    // reached, a connection lost with requests unanswered, no boot loader answering.
    ExitConnection = 3,
    // The module or the transfer failed: requests timed out or were refused, an order
    // was not answered, an upgrade step timed out, the firmware did not match or a
    // transfer failed.
    ExitFailed = 4,
};
