#pragma once
#include "model/GridCatalog.h"

#include <QList>
#include <QStringList>
#include <QWidget>

// The numbers a choice caption names inside its brackets, in order:
// "wifi AP/STA(1.AP 2.STA)" gives {"1", "2"}, "前向纠错(1:ON 0:OFF)" gives {"1", "0"}.
QStringList ChoiceNumbers(const QString& caption);

class QComboBox;
class QLineEdit;

// The editors of one multi-editor row, side by side in the value column. An edit
// is committed by Enter, by leaving the editor or by picking a list item; a commit
// that changes the value emits Committed. SetValue never emits.
class TGridRowEditors : public QWidget {
    Q_OBJECT
public:
    TGridRowEditors(const QString& rowName, const QList<TEditorKind>& kinds, QWidget* parent = nullptr);

    int Count() const { return int(FEditors.size()); }
    QWidget* Editor(int index) const;
    TEditorKind Kind(int index) const;
    QString Value(int index) const;
    void SetValue(int index, const QString& text);
    // Items of a list editor. A choice editor starts with the numbers its caption
    // names ("1.AP 2.STA" gives 1, 2); the fixed lists start with their usual items.
    void SetItems(int index, const QStringList& items);
    QStringList Items(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void Committed(int index, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEditor {
        TEditorKind Kind;
        QWidget* Widget; // QLineEdit or QComboBox
        QString Committed;
    };
    void Commit(int index);
    QWidget* CreateEditor(int index, TEditorKind kind);

    QList<TEditor> FEditors;
};
