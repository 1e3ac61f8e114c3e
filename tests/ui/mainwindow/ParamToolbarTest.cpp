// The parameter page's command buttons as a user sees them: every caption whole, in
// both languages and for every model (the English captions once came out as
// "estore Defaul" and "e configurati").
#include "MainWindowHarness.h"

#include "ui/FrmMainParamPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

TEST(ParamToolbar, EveryCaptionShowsWholeInBothLanguages)
{
    for (int model = 11; model <= 19; ++model) {
        TWindowFixture f;
        TFrmMain& w = f.Make(SetupOf(model), 2052);
        w.actionTab2Execute();
        QApplication::processEvents();
        QWidget* bar = w.ParamPage()->RzToolbarParams;
        for (const qint32 locale : {2052, 1033}) {
            w.SelectLanguage(w.Languages().FindLanguageIndex(locale));
            QApplication::processEvents();
            const std::string what = QStringLiteral("model %1, locale %2").arg(model).arg(locale).toStdString();
            int shown = 0;
            for (const QPushButton* b : bar->findChildren<QPushButton*>()) {
                if (!b->isVisible())
                    continue;
                ++shown;
                // What the button needs for its caption, beside the style's margins.
                QStyleOptionButton opt;
                opt.initFrom(b);
                opt.text = b->text();
                const QSize need = b->style()->sizeFromContents(
                    QStyle::CT_PushButton, &opt, b->fontMetrics().size(Qt::TextShowMnemonic, b->text()), b);
                EXPECT_GE(b->width(), need.width())
                    << what << " " << b->objectName().toStdString() << " \"" << b->text().toStdString() << "\"";
            }
            EXPECT_GE(shown, 4) << what; // restart, restore, clock, the two files at least
            const QCheckBox* logic = w.ParamPage()->cxCheckBoxCondition;
            if (logic->isVisible())
                EXPECT_GE(logic->width(), logic->sizeHint().width()) << what;
            // Nothing runs off the bar's right edge.
            for (const QWidget* c : bar->findChildren<QWidget*>())
                if (c->isVisible() && c->parentWidget() == bar)
                    EXPECT_LE(c->geometry().right(), bar->contentsRect().right())
                        << what << " " << c->objectName().toStdString();
        }
    }
}
