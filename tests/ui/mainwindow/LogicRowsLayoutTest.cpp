// The logic rows as a user sees them, in both languages: every value box shows its
// whole value, every caption of the header stands whole over its own column (also
// when the rows are scrolled sideways), and choices not yet set survive a language
// switch.
#include "MainWindowHarness.h"

#include "device/DeviceCore.h"
#include "ui/FrameLogicCmd.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmMainReportPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

namespace {

// The pixels a text box has for its text, as it paints it: its contents rectangle
// without the text margins, 2 pixels on either side and the cursor.
int TextRoom(const QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    return r.width() - 2 * 2 - 1;
}

// The logic panel shown on the parameter page, laid out.
TFrmMainLogicPane* ShowLogic(TFrmMain& w)
{
    w.actionTab2Execute();
    QCheckBox* condition = w.ParamPage()->cxCheckBoxCondition;
    if (!condition->isChecked())
        condition->click();
    QApplication::processEvents();
    return w.ParamPage()->cxGroupBoxCondition;
}

void ExpectColumnsUnderTheirCaptions(TFrameLogicCmd* row, TFrmMainLogicPane* pane, const QString& what)
{
    const QList<QWidget*> controls = {row->cxCheckBoxEnable,  row->cxComboBoxCondition,    row->cxComboBoxInput,
                                      row->cxComboBoxOutput,  row->cxComboBoxOutputAction, row->cxTextEditThreshold,
                                      row->cxTextEditReserved};
    const char* const captions[] = {"cxLabelNo",           "cxLabelCondition", "cxLabelInput",   "cxLabelOutput",
                                    "cxLabelOutputAction", "cxLabelThreshold", "cxLabelReserved"};
    for (int i = 0; i < controls.size(); ++i) {
        auto* label = pane->findChild<QLabel*>(QLatin1String(captions[i]));
        ASSERT_NE(label, nullptr) << captions[i];
        const int labelX = label->mapTo(pane, QPoint(0, 0)).x();
        const int controlX = controls[i]->mapTo(pane, QPoint(0, 0)).x();
        EXPECT_EQ(labelX, controlX) << what.toStdString() << " " << captions[i];
        EXPECT_EQ(label->width(), controls[i]->width()) << what.toStdString() << " " << captions[i];
        // Whole: every word of the caption fits its width, every line its height.
        const QFontMetrics fm(label->font());
        for (const QString& word : label->text().split(u' ', Qt::SkipEmptyParts))
            EXPECT_LE(fm.horizontalAdvance(word), label->contentsRect().width())
                << what.toStdString() << " " << word.toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << what.toStdString() << " " << captions[i];
        const auto* header = pane->findChild<QScrollArea*>(QStringLiteral("cxScrollBoxLogicHeader"));
        ASSERT_NE(header, nullptr);
        EXPECT_GT(header->viewport()->height(), label->geometry().bottom()) << what.toStdString() << " " << captions[i];
    }
}

TEST(LogicRowsLayout, ValuesShowWholeAndCaptionsStandOverTheirColumnsInBothLanguages)
{
    for (const int model : {13, 17, 11}) {
        TWindowFixture f;
        TFrmMain& w = f.Make(SetupOf(model), 2052);
        TFrmMainLogicPane* pane = ShowLogic(w);
        ASSERT_TRUE(pane->isVisible()) << model;
        auto* row = w.findChild<TFrameLogicCmd*>("C0");
        ASSERT_NE(row, nullptr);
        for (const qint32 locale : {2052, 1033}) {
            w.SelectLanguage(w.Languages().FindLanguageIndex(locale));
            QApplication::processEvents();
            const QString what = QStringLiteral("model %1, locale %2").arg(model).arg(locale);
            // A threshold of 21.5 once showed as "1.5".
            for (const char* text : {"21.5", "-100.00", "199.99", "19.999"}) {
                row->cxTextEditThreshold->setText(QLatin1String(text));
                EXPECT_LE(row->cxTextEditThreshold->fontMetrics().horizontalAdvance(QLatin1String(text)),
                          TextRoom(row->cxTextEditThreshold))
                    << what.toStdString() << " " << text;
            }
            row->cxTextEditReserved->setText(QStringLiteral("65535"));
            EXPECT_LE(row->cxTextEditReserved->fontMetrics().horizontalAdvance(QStringLiteral("65535")),
                      TextRoom(row->cxTextEditReserved))
                << what.toStdString();
            // The Set button's caption fits too.
            EXPECT_LE(row->cxButtonLogic->fontMetrics().horizontalAdvance(row->cxButtonLogic->text()),
                      row->cxButtonLogic->width())
                << what.toStdString();
            ExpectColumnsUnderTheirCaptions(row, pane, what);
            // Scrolled sideways as far as it goes, the header goes along.
            QScrollBar* bar = pane->ScrollBox()->horizontalScrollBar();
            bar->setValue(bar->maximum());
            QApplication::processEvents();
            ExpectColumnsUnderTheirCaptions(row, pane, what + QStringLiteral(", scrolled"));
            bar->setValue(0);
        }
    }
}

// Choices and texts of a row that were not set yet stay as they are when the
// language changes; the lists take the new language's texts.
TEST(LogicRowsLayout, ChoicesNotSetYetSurviveALanguageSwitch)
{
    TWindowFixture f;
    TFrmMain& w = f.Make(SetupOf(13), 2052);
    ShowLogic(w);
    auto* row = w.findChild<TFrameLogicCmd*>("C2");
    ASSERT_NE(row, nullptr);
    row->cxCheckBoxEnable->click();
    row->cxComboBoxCondition->setCurrentIndex(3); // less or equal
    row->cxComboBoxInput->setCurrentIndex(2);     // voltage2
    row->cxComboBoxOutput->setCurrentIndex(3);
    row->cxComboBoxOutputAction->setCurrentIndex(2);
    row->cxTextEditThreshold->setText(QStringLiteral("7.25"));
    row->cxTextEditReserved->setText(QStringLiteral("513"));
    const struct {
        qint32 locale;
        const char* input;
        const char* action;
    } languages[] = {{1033, "voltage2", "Reversal"}, {2052, "电压2", "翻转"}};
    for (const auto& l : languages) {
        w.SelectLanguage(w.Languages().FindLanguageIndex(l.locale));
        QApplication::processEvents();
        EXPECT_TRUE(row->cxCheckBoxEnable->isChecked()) << l.locale;
        EXPECT_EQ(row->cxComboBoxCondition->currentIndex(), 3) << l.locale;
        EXPECT_EQ(row->cxComboBoxInput->currentText(), QString::fromUtf8(l.input)) << l.locale;
        EXPECT_EQ(row->cxComboBoxOutput->currentText(), "DO-4") << l.locale;
        EXPECT_EQ(row->cxComboBoxOutputAction->currentText(), QString::fromUtf8(l.action)) << l.locale;
        EXPECT_EQ(row->cxTextEditThreshold->text(), "7.25") << l.locale;
        EXPECT_EQ(row->cxTextEditReserved->text(), "513") << l.locale;
    }
    // And the row writes what it shows.
    const LogicCodec::TLogicEncoded e = LogicCodec::Encode(13, w.Core().Logic().Choice(2));
    EXPECT_EQ(LogicCodec::EncodeWords(e.cmd), QVector<quint16>({0x5903, 0x0304, 7250, 513}));
}

} // namespace
