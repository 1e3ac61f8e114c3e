#pragma once
#include <QIcon>

// The pictures of the main window's buttons, drawn with QPainter at any size and
// pixel ratio (no image files): simple outlined symbols in one accent colour.
enum class TToolbarIcon {
    Product,     // a module housing with terminals
    Network,     // three linked nodes
    Serial,      // a nine-pin connector
    PortOpen,    // a plug pushed into its socket
    PortClosed,  // a plug drawn out
    ReadParams,  // a table with an arrow coming in
    FirmwareUp,  // a chip with an arrow up
    EthFirmware, // a chip with a network socket
    Language,    // a globe
    Search,      // a magnifier
    Log,         // a page of lines
    SwitchPage,  // two pages
    Webpage,     // a browser window
    Help,        // a question mark in a circle
};

QIcon ToolbarIcon(TToolbarIcon which);
