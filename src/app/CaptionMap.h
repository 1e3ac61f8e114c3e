#pragma once
#include <QList>
#include <QString>

#include <functional>

#include "ResCatalogue.h"

// Which text of a control a caption entry sets.
enum TCaptionKind {
    ckCaption,    // caption of an action or toolbar item
    ckText,       // text of a label, button, check box, radio button, group box or switch
    ckEditor,     // caption of editor N of a multi-editor row of the parameter grid
    ckCategory,   // caption of a category row of the parameter grid
    ckSignalName, // signal name of an analog meter or thermometer
};

// One entry of the main window's caption map.
struct TrCaptionEntry {
    TRes Key;
    QString ObjectName;
    TCaptionKind Kind;
    int Editor; // editor index for ckEditor, else 0
    int Block;  // 1 always, 2 for model 17 only, 3 always
};

// One text to put on the main window.
struct TrCaption {
    QString ObjectName;
    TCaptionKind Kind;
    int Editor;
    QString Text;
};

// The caption map in application order: block 1, block 2, block 3.
const QList<TrCaptionEntry>& CaptionMap();

// The texts the main window sets on a translation change, in order, for a product model.
// Block 2 applies to model 17 only; three of its entries set controls of block 1 again,
// and being later, their texts stand.
QList<TrCaption> CaptionsFor(int model, const std::function<QString(TRes)>& lookup);
// The same with the lookup of the registry.
QList<TrCaption> CaptionsFor(int model);
