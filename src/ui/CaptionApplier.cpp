/*
 * Finds controls by object name below a root widget and puts translated texts on them.
 * ApplyCaptions hands its entries one by one to ApplyCaption, whose Kind decides the route: a grid
 * row's editor, a grid category, an instrument's signal name, or a plain control through
 * OwnControl and SetText. An editor linked by SetCaptionLabel passes its text on to the label, so
 * the link has to exist before the captions are applied.
 */
#include "ui/CaptionApplier.h"

#include "ui/AbInstrument.h"
#include "ui/FrameLogicCmd.h"
#include "ui/VerticalGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVariant>

namespace {
constexpr const char* kCaptionLabel = "vekioCaptionLabel";

TVerticalGrid* GridWith(QWidget* root, const QString& name, bool category)
{
    // The first grid that knows the name wins; `category` chooses which of its two name lookups is
    // asked.
    for (TVerticalGrid* grid : root->findChildren<TVerticalGrid*>())
        if (category ? grid->HasCategory(name) : grid->HasRow(name))
            return grid;
    return nullptr;
}

// The window's own control of that name. A logic row is a frame of its own whose
// controls keep the frame's names (its hidden cxLabel1 is not the software version
// label); the row captions itself.
QObject* OwnControl(QWidget* root, const QString& name)
{
    for (QObject* o : root->findChildren<QObject*>(name)) {
        bool inFrame = false;
        // Climbs from the parent towards the root, so a match is rejected when a logic row lies
        // anywhere between them. The search then goes on to the next object of that name.
        for (QObject* up = o->parent(); up && up != root && !inFrame; up = up->parent())
            inFrame = qobject_cast<TFrameLogicCmd*>(up) != nullptr;
        if (!inFrame)
            return o;
    }
    return nullptr;
}

bool SetText(QObject* o, const QString& text)
{
    // The linked label comes first, so an editor with a label keeps its own content even if it is
    // of a type handled below.
    if (QLabel* label = CaptionLabel(o)) {
        label->setText(text);
        return true;
    }
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setText(text);
        return true;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        b->setText(text);
        return true;
    }
    if (auto* l = qobject_cast<QLabel*>(o)) {
        l->setText(text);
        return true;
    }
    if (auto* g = qobject_cast<QGroupBox*>(o)) {
        g->setTitle(text);
        return true;
    }
    if (auto* m = qobject_cast<QMenu*>(o)) {
        m->setTitle(text);
        return true;
    }
    return false;
}
} // namespace

// Neither pointer may be null, since both are used directly. The QPointer stored on the editor
// turns null when the label is destroyed, so the link never dangles.
void SetCaptionLabel(QWidget* editor, QLabel* label)
{
    editor->setProperty(kCaptionLabel, QVariant::fromValue(QPointer<QLabel>(label)));
    label->setBuddy(editor);
}

QLabel* CaptionLabel(const QObject* editor)
{
    const QVariant v = editor->property(kCaptionLabel);
    // Null has two causes: no label was linked, or the linked one is gone.
    return v.isValid() ? v.value<QPointer<QLabel>>().data() : nullptr;
}

bool ApplyCaption(QWidget* root, const TrCaption& c)
{
    switch (c.Kind) {
    case ckEditor:
        if (TVerticalGrid* grid = GridWith(root, c.ObjectName, false)) {
            // An editor index outside the row's range counts as not found and leaves the grid
            // untouched.
            if (c.Editor < 0 || c.Editor >= grid->EditorCount(c.ObjectName))
                return false;
            grid->SetEditorCaption(c.ObjectName, c.Editor, c.Text);
            return true;
        }
        return false;
    case ckCategory:
        if (TVerticalGrid* grid = GridWith(root, c.ObjectName, true)) {
            grid->SetCategoryCaption(c.ObjectName, c.Text);
            return true;
        }
        return false;
    case ckSignalName:
        if (auto* inst = root->findChild<TAbInstrument*>(c.ObjectName)) {
            inst->SetSignalName(c.Text);
            return true;
        }
        return false;
    case ckCaption:
    case ckText:
        if (QObject* o = OwnControl(root, c.ObjectName))
            return SetText(o, c.Text);
        return false;
    }
    return false;
}

int ApplyCaptions(QWidget* root, const QList<TrCaption>& captions)
{
    int found = 0;
    // A missing control doesn't stop the run. If a name occurs twice, both entries count and the
    // later text stays.
    for (const TrCaption& c : captions)
        found += ApplyCaption(root, c) ? 1 : 0;
    return found;
}
