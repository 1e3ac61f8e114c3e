#pragma once
#include "config/ConfigPlan.h"

#include <QDialog>
#include <QSet>

class QDialogButtonBox;
class QLabel;
class QTableWidget;

// The preview of a configuration file before it is written: one row per setting
// that differs (the module's value → the file's), each with a tick box. Identity
// rows (address, IP, device name) start unticked: writing them is a choice; a
// refused value shows why, and then nothing can be written.
class TFrmConfigPreview : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConfigPreview(const TConfigPlan& plan, const QString& fileName, QWidget* parent = nullptr);

    // The rows ticked.
    QSet<QString> Chosen() const;
    // The names of the rows listed, in order.
    QStringList RowNames() const;

    QTableWidget* cxGridConfigPreview;
    QLabel* cxLabelConfigSummary;
    QDialogButtonBox* cxButtonsConfigPreview;

private:
    void UpdateWriteButton();
};
