#pragma once
#include <QHash>
#include <QSet>
#include <QString>

class TGridModel;
struct TProcessValues;

// The per-model layout of the main window, as data: which controls (grid rows and
// categories, panels, buttons, labels, report boxes) the first showing hides or
// shows, and which IO instruments it greys out. The GUI applies it to its widgets
// by objectName; the device core applies the grid part to its grid model. Names
// that are not widgets of their own: "RzSplitter1:Upper" (logic commands pane) and
// "RzSplitter1:Lower" (report pane).
struct TLayout {
    QHash<QString, bool> visible; // only the names the layout set
    QSet<QString> inactive;       // LEDs, switches, meters, thermometers that look inactive
    QString title;
    int label6Width = 554;    // cxLabel6
    int splitterHeight = 113; // RzSplitter1
    QString searchWord;       // dxBarEditSearchWord

    // `fallback` for a name the layout did not set.
    bool Visible(const QString& name, bool fallback = true) const { return visible.value(name, fallback); }
    bool Inactive(const QString& name) const { return inactive.contains(name); }
};

namespace ModelLayout {
// The search word of OMEGAX (a neutral text in place of the maker's web address).
inline constexpr const char* OmegaxSearchWord = "omegax.local";

// The layout of the first showing (steps 2, 4, 5, 6, 11, 12 and 13) for a model and
// the analog channel flags. A model outside 11..19 skips the model steps only.
TLayout Build(int model, const TProcessValues& flags, const QString& fileVersion);

// Applies the grid part (rows and categories) of a layout to a grid model.
void ApplyToGrid(const TLayout& layout, TGridModel& grid);
} // namespace ModelLayout
