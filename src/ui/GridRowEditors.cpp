/*
 * Provides the editors of one grid row, line edits or combo boxes according to their kind, and
 * reports what the user changes in them. The editors' signals end in Commit, which compares the
 * value with the last committed one and emits Committed for a real change. SetValue is the way in
 * for the program: it blocks signals and moves the committed value along, so loaded values are not
 * reported as edits. The row widget draws the frames around its frameless editors and repaints
 * when the focus moves. ChoiceNumbers stands apart from this and picks option numbers out of a
 * caption.
 */
#include "ui/GridRowEditors.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QWheelEvent>

namespace {
// A list that leaves the mouse wheel to the grid: scrolling through the grid must
// never pick a value (and so write it to the module) by accident.
class TGridComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // An ignored wheel event passes on to the parent widget, which is how the grid gets it.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
    void showPopup() override
    {
        if (count() > 0)
            QComboBox::showPopup();
    }

    // Flat look inside the row's light frame: the text (an editable list draws its
    // own line edit over it) and a chevron, nothing else.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect r = rect();
        p.fillRect(r, palette().color(isEnabled() ? QPalette::Base : QPalette::Window));
        // Room kept for the chevron: 18 pixels at a height of 24, and 14 at the least. The text
        // ends 2 pixels before it and is elided, so a long entry does not run under the chevron.
        const int arrowW = qMax(14, r.height() - 6);
        if (!isEditable()) {
            p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
            const QRect textRect = r.adjusted(6, 0, -arrowW - 2, 0);
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect.width()));
        }
        // Without entries showPopup opens nothing, so no chevron promises a list.
        if (count() == 0)
            return;
        const QPointF c(r.right() - arrowW / 2.0, r.center().y() + 1);
        const qreal s = qMax(2.5, r.height() * 0.13);
        QPainterPath chevron;
        chevron.moveTo(c + QPointF(-s, -s * 0.55));
        chevron.lineTo(c + QPointF(0, s * 0.55));
        chevron.lineTo(c + QPointF(s, -s * 0.55));
        p.setPen(QPen(isEnabled() ? QColor(0x55, 0x5E, 0x6B) : QColor(0xA8, 0xAE, 0xB6), 1.5, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(chevron);
    }
};

// A kind not named here gets a line edit in CreateEditor, so a new list kind has to be added to
// the cases.
bool IsList(TEditorKind kind)
{
    switch (kind) {
    case TEditorKind::Choice:
    case TEditorKind::Baud:
    case TEditorKind::Parity:
    case TEditorKind::DataBits:
    case TEditorKind::StopBits: return true;
    default: return false;
    }
}

bool IsEditableList(TEditorKind kind)
{
    return kind == TEditorKind::Choice || kind == TEditorKind::Baud;
}
} // namespace

QStringList ChoiceNumbers(const QString& caption)
{
    // The earlier of the two bracket forms counts, or the one that occurs. Text before it is not
    // searched: "P1: Mode (0:Off 1.On)" gives 0 and 1, without the 1 of P1.
    qsizetype open = caption.indexOf(QLatin1Char('('));
    const qsizetype wide = caption.indexOf(QChar(0xFF08)); // full-width bracket
    if (open < 0 || (wide >= 0 && wide < open))
        open = wide;
    if (open < 0)
        return {};
    // A number has one to three digits and is followed by a dot or colon, normal or full-width.
    // The lookbehind stops a match from starting inside a longer number or after a dot, so "1000:"
    // gives nothing rather than 000.
    static const QRegularExpression number(QStringLiteral("(?<![\\d.])(\\d{1,3})\\s*[.:\\x{FF1A}\\x{FF0E}]"));
    QStringList out;
    auto it = number.globalMatch(caption, open + 1);
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        if (!out.contains(n))
            out << n;
    }
    return out;
}

TGridRowEditors::TGridRowEditors(const QString& rowName, const QList<TEditorKind>& kinds, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(rowName);
    setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QHBoxLayout(this);
    // The margins and spacing leave room for the frames, which paintEvent draws 2.5 pixels beyond
    // each editor at the sides; of the spacing of 10, 5 remain between two frames.
    layout->setContentsMargins(5, 3, 5, 3);
    layout->setSpacing(10);
    for (int i = 0; i < kinds.size(); ++i) {
        // The entry comes before its widget, so the index is valid for Commit as soon as
        // CreateEditor connects the signals.
        FEditors.append({kinds[i], nullptr, QString()});
        QWidget* w = CreateEditor(i, kinds[i]);
        w->setObjectName(rowName + QStringLiteral("Editor") + QString::number(i));
        w->installEventFilter(this);
        FEditors[i].Widget = w;
        layout->addWidget(w, 1);
    }
}

QWidget* TGridRowEditors::CreateEditor(int index, TEditorKind kind)
{
    if (!IsList(kind)) {
        auto* edit = new QLineEdit(this);
        edit->setFrame(false);
        edit->setTextMargins(3, 0, 3, 0);
        // The patterns limit what can be typed, not what it means: 99999 fits the first and 1.2
        // the second. Both accept an empty text, which matters because QLineEdit withholds
        // editingFinished while its validator is not satisfied.
        if (kind == TEditorKind::Number)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), edit));
        else if (kind == TEditorKind::IPv4)
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,15}")), edit));
        connect(edit, &QLineEdit::editingFinished, this, [this, index] { Commit(index); });
        return edit;
    }
    auto* combo = new TGridComboBox(this);
    combo->setFrame(false);
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->setEditable(IsEditableList(kind));
    combo->addItems(GridCatalog::EditorItems(kind));
    // Shows the list as empty until SetValue supplies a value, instead of the first entry that
    // addItems selects.
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) {
        // Otherwise Enter would add the typed text to the list as a new entry.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->lineEdit()->installEventFilter(this);
        if (kind == TEditorKind::Baud)
            combo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,8}")), combo));
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, index] { Commit(index); });
    }
    // Picking an entry of an editable list can be followed by editingFinished when the focus
    // leaves; Commit finds the value unchanged then and stays silent.
    connect(combo, &QComboBox::activated, this, [this, index] { Commit(index); });
    return combo;
}

QWidget* TGridRowEditors::Editor(int index) const
{
    // An index out of range gives null, on which the casts in Value, SetItems and Items fail
    // quietly, so these methods need no range check of their own.
    return index >= 0 && index < FEditors.size() ? FEditors[index].Widget : nullptr;
}

TEditorKind TGridRowEditors::Kind(int index) const
{
    return index >= 0 && index < FEditors.size() ? FEditors[index].Kind : TEditorKind::Text;
}

QString TGridRowEditors::Value(int index) const
{
    QWidget* w = Editor(index);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())
            return combo->currentText();
        return combo->currentIndex() < 0 ? QString() : combo->currentText();
    }
    return QString();
}

void TGridRowEditors::SetValue(int index, const QString& text)
{
    QWidget* w = Editor(index);
    if (!w)
        return;
    const QSignalBlocker block(w);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
        // Shows the beginning of a text too long for the editor.
        edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const int found = combo->findText(text);
        if (combo->isEditable()) {
            // The inner line edit is an object of its own, not covered by the blocker on the combo
            // box. The index is set first because it replaces the edit text; setEditText then
            // restores a text outside the list, for which the index is -1.
            const QSignalBlocker blockEdit(combo->lineEdit());
            combo->setCurrentIndex(found);
            combo->setEditText(text);
        } else {
            combo->setCurrentIndex(found); // a text outside the list shows empty
        }
    }
    // Read back from the editor rather than taken from the argument: if a fixed list lacks the
    // text, the committed value is empty like the display, and leaving it untouched reports
    // nothing.
    FEditors[index].Committed = Value(index);
}

void TGridRowEditors::SetItems(int index, const QStringList& items)
{
    auto* combo = qobject_cast<QComboBox*>(Editor(index));
    if (!combo)
        return;
    const QString keep = Value(index);
    {
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(items);
    }
    // Puts the former value back after the refill. If the new items lack it, an editable list
    // still shows it, while a fixed list becomes empty.
    SetValue(index, keep);
}

QStringList TGridRowEditors::Items(int index) const
{
    QStringList out;
    if (auto* combo = qobject_cast<QComboBox*>(Editor(index))) {
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
    }
    return out;
}

void TGridRowEditors::Commit(int index)
{
    if (index < 0 || index >= FEditors.size())
        return;
    const QString value = Value(index);
    if (value == FEditors[index].Committed)
        return;
    // Stored before the signal, so a receiver that calls SetValue in response does not have its
    // value overwritten afterwards, and a second commit of the same value ends at the comparison
    // above.
    FEditors[index].Committed = value;
    Q_EMIT Committed(index, value);
}

QSize TGridRowEditors::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    // Keeps room for the text and the frame: a font height of 16 gives a row of at least 30
    // pixels.
    s.setHeight(qMax(s.height(), fontMetrics().height() + 14));
    return s;
}

bool TGridRowEditors::eventFilter(QObject* watched, QEvent* event)
{
    // Repaint the light frames when an editor gains or loses the focus.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    // The filter just watches; the event still goes on to the editor.
    return QWidget::eventFilter(watched, event);
}

void TGridRowEditors::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const TEditor& e : FEditors) {
        if (!e.Widget->isVisible())
            continue;
        QWidget* f = QApplication::focusWidget();
        // The focus may sit on a child of the editor, such as the line edit within a combo box,
        // and the frame is highlighted then as well.
        const bool focused = f && (f == e.Widget || e.Widget->isAncestorOf(f));
        const QRectF frame = QRectF(e.Widget->geometry()).adjusted(-2.5, -1.5, 2.5, 1.5);
        p.setPen(QPen(focused ? QColor(0x3B, 0x7D, 0xDD) : QColor(0xC6, 0xCC, 0xD4), focused ? 1.4 : 1.0));
        p.setBrush(e.Widget->isEnabled() ? palette().color(QPalette::Base) : palette().color(QPalette::Window));
        p.drawRoundedRect(frame, 3, 3);
    }
}
