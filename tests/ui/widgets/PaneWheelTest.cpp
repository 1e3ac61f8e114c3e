#include "ui/PaneWheel.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

void TurnWheelOver(QWidget* w, int steps)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace

// A wheel turned over a combo box in the pane scrolls the pane and leaves the
// combo box's choice alone, also for rows added after the pane was set up.
TEST(PaneWheel, TheWheelOverAnEditorScrollsThePaneAndChangesNothing)
{
    QScrollArea pane;
    pane.resize(300, 120);
    pane.setWidgetResizable(true);
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    pane.setWidget(body);
    ScrollPaneOnWheel(&pane);

    // Rows made later, each a frame holding a combo box (as the logic rows are).
    QList<QComboBox*> boxes;
    for (int i = 0; i < 12; ++i) {
        auto* row = new QFrame(body);
        row->setMinimumHeight(34);
        auto* line = new QHBoxLayout(row);
        auto* box = new QComboBox(row);
        box->addItems({"a", "b", "c"});
        line->addWidget(box);
        rows->addWidget(row);
        boxes << box;
    }
    pane.show();
    QApplication::processEvents();
    QScrollBar* bar = pane.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);

    TurnWheelOver(boxes[1], 1);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(boxes[1]->currentIndex(), 0);

    // A focused combo box does not take the wheel either: the pane scrolls on.
    boxes[2]->setFocus();
    const int before = bar->value();
    TurnWheelOver(boxes[2], 1);
    EXPECT_GT(bar->value(), before);
    EXPECT_EQ(boxes[2]->currentIndex(), 0);
}
