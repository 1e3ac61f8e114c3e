#pragma once
#include "model/GridModel.h"
#include "model/ModelCatalog.h"
#include "model/RegisterMap.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Checks a row write before anything reaches a module, with the window's own rules:
// the rows the model shows and binds, and the value codec that turns editor texts
// into register bytes. Built once per model and sensor choice.
class TGwRowCheck {
public:
    TGwRowCheck(int model, const ModelCatalog::TChannelFlags& flags);
    ~TGwRowCheck();

    struct TVerdict {
        QString row;        // the row's objectName, when it is one of the model
        QStringList values; // one text per editor
        QString refusal;    // why it is not written; empty when it may be
    };

    // `row` as given in the topic (alias or objectName); `text` a plain payload (split
    // at blanks for a row of several editors) or `list` one text per editor.
    // `writable`: the rows the configuration allows; without it every row but those
    // that can cut the connection (serial or TCP as the module is reached), the
    // password rows and the firmware-upgrade switch.
    TVerdict Check(const QString& row, const QString& text, const std::optional<QStringList>& list,
                   const std::optional<QStringList>& writable, bool serial) const;

private:
    int FModel;
    TGridModel FGrid;
    TRegisterMap FMap;
};
