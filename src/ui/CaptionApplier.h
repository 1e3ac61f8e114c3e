#pragma once
#include "app/CaptionMap.h"

class QLabel;
class QObject;
class QWidget;

// Puts the texts of the caption map on the main window's controls, found by their
// objectName under `root` (never inside a logic row, whose controls share names
// with the window's). An editor box of a drop-down (a serial setting, a search
// setting) shows its caption in a label of its own: link the two with
// SetCaptionLabel so that the box's name carries the caption.
void SetCaptionLabel(QWidget* editor, QLabel* label);
QLabel* CaptionLabel(const QObject* editor);

// Sets one text; false when no control of that name (or kind) exists under `root`.
bool ApplyCaption(QWidget* root, const TrCaption& caption);
// Sets them all in order; returns how many found their control.
int ApplyCaptions(QWidget* root, const QList<TrCaption>& captions);
