#pragma once

class QScrollArea;

// A pane of many small editors (the report settings, the logic rows): the mouse
// wheel anywhere over it scrolls the pane, as if the pane had the focus. A combo box
// or number box under the pointer never takes the wheel, so scrolling past it cannot
// change a setting by accident. Children added to the pane later are covered too.
void ScrollPaneOnWheel(QScrollArea* pane);
