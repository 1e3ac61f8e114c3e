/*
 * Drives the product dialog as a user would, finding its widgets by object name, choosing list
 * entries and clicking its buttons. The outcome is read from three places: the dialog's result and
 * visibility, the messages caught by the fixture, and the shared state behind G(). That state
 * outlives a dialog, so the fixture resets it before the dialog is shown and again afterwards. The
 * model has to be chosen before the sensor lists, because changing it refills and clears them.
 */
#include "ui/FrmSelect.h"
#include "link/ProcessValues.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The dialog with the Chinese texts of the translation and a recording presenter.
class FrmSelectFixture : public ::testing::Test {
protected:
    FrmSelectFixture()
        : dialog([](const char* key, const char* english) {
              // Built once and shared by all tests. A key not listed here falls back to the
              // English default, which is how the tests see both languages in one dialog.
              static const QHash<QString, QString> zh{
                  {"resCptFrmSelect", "选择产品型号"},     {"resCptLabelSelect", "产品型号"},
                  {"resCptLabelTransducer", "传感器配件"}, {"resCptLabelTransducer4", "传感器配件4"},
                  {"resCptcomboSensorE", "电流表"},        {"resCptcomboSensorV", "电压表"},
                  {"resCptcxButtonSure", "确定"}};
              return zh.value(key, QString::fromUtf8(english));
          })
    {
        // Must come before show(), since the tests expect the flags to be clear once the dialog is
        // up.
        G().Reset();
        // Takes the place of a real message box, which would block the test waiting for an answer.
        // It is set in the constructor body, when messages already exists.
        dialog.SetMessagePresenter([this](QWidget* parent, const QString& text) {
            EXPECT_EQ(parent, &dialog);
            messages << text;
        });
        dialog.show();
    }
    ~FrmSelectFixture() override { G().Reset(); }

    // A missing name is reported here as a failure, but the null pointer is still returned and the
    // caller uses it directly.
    template <class T> T* Find(const char* name)
    {
        T* w = dialog.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Sure() { QTest::mouseClick(Find<QPushButton>("cxButtonSure"), Qt::LeftButton); }

    TFrmSelect dialog;
    QStringList messages;
};
} // namespace

TEST_F(FrmSelectFixture, ShowingSetsTextsAndClearsTheFlags)
{
    EXPECT_EQ(dialog.windowTitle(), "选择产品型号");
    EXPECT_EQ(Find<QLabel>("cxLabel1")->text(), "产品型号");
    EXPECT_EQ(Find<QLabel>("cxLabel2")->text(), "传感器配件");
    EXPECT_EQ(Find<QPushButton>("cxButtonClose")->text(), "Close"); // English default without a translation
    EXPECT_FALSE(G().GIsVoltage1 || G().GIsVoltage2 || G().GIsVoltage3 || G().GIsVoltage4);
    for (const char* hidden : {"cxLabel3", "cxLabel4", "cxLabel5"})
        EXPECT_FALSE(Find<QLabel>(hidden)->isVisible()) << hidden;
    for (const char* hidden : {"cbbTransducerType2", "cbbTransducerType3", "cbbTransducerType4"})
        EXPECT_FALSE(Find<QComboBox>(hidden)->isVisible()) << hidden;
    // With no model chosen (index -1) there is nothing to fill the first sensor list with, so it
    // stays disabled.
    EXPECT_FALSE(Find<QComboBox>("cbbTransducerType")->isEnabled());
    EXPECT_EQ(Find<QComboBox>("cbbProductType")->count(), 9);
    EXPECT_EQ(Find<QComboBox>("cbbProductType")->currentIndex(), -1);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(FrmSelectFixture, SureWithoutModelWarnsAndStaysOpen)
{
    Sure();
    // The message carries both languages in one string, separated by a bare carriage return, so it
    // does not go through the translation.
    EXPECT_EQ(messages, QStringList{"请选择产品型号\rPlease select production type"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(G().GSelectType, 0);
}

TEST_F(FrmSelectFixture, DeltaAsksForEveryTransducerThenEndsWithTheModel)
{
    // Entry 6 needs four sensors and ends as model 17. Label 5 has a Chinese text in the fixture's
    // table and label 3 has none, so one shows the translation and the other the English default.
    Find<QComboBox>("cbbProductType")->setCurrentIndex(6);
    EXPECT_EQ(Find<QLabel>("cxLabel5")->text(), "传感器配件4");
    EXPECT_EQ(Find<QLabel>("cxLabel3")->text(), "Transducer 2");
    QComboBox* lists[4] = {Find<QComboBox>("cbbTransducerType"), Find<QComboBox>("cbbTransducerType2"),
                           Find<QComboBox>("cbbTransducerType3"), Find<QComboBox>("cbbTransducerType4")};
    for (QComboBox* l : lists) {
        EXPECT_TRUE(l->isVisible() && l->isEnabled());
        EXPECT_EQ(l->itemText(0), "电流表");
        EXPECT_EQ(l->itemText(1), "电压表");
    }
    // Three of four lists are answered, so the refusal must name the fourth. The choices alternate
    // so that a mix-up between channels would show in the flags.
    lists[0]->setCurrentIndex(1);
    lists[1]->setCurrentIndex(0);
    lists[2]->setCurrentIndex(1);
    Sure();
    EXPECT_EQ(messages, QStringList{"请选择传感器配件4\rPlease select transducer4"});
    EXPECT_TRUE(dialog.isVisible());

    lists[3]->setCurrentIndex(0);
    Sure();
    // Still one message: the second click was accepted without a further warning.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 17);
    EXPECT_EQ(G().GSelectType, 17);
    // Entry 1 sets the channel's voltage flag and entry 0 its GIsEletric flag. The choices 1, 0,
    // 1, 0 therefore give voltage on channels 1 and 3 and the other kind on 2 and 4, with the
    // opposite flag of each channel clear.
    EXPECT_TRUE(G().GIsVoltage1 && G().GIsEletric2 && G().GIsVoltage3 && G().GIsEletric4);
    EXPECT_FALSE(G().GIsEletric1 || G().GIsVoltage2 || G().GIsEletric3 || G().GIsVoltage4);
    EXPECT_FALSE(dialog.TerminateRequested());
}

TEST_F(FrmSelectFixture, ModelChangeResetsTheSensorLists)
{
    auto* product = Find<QComboBox>("cbbProductType");
    auto* list1 = Find<QComboBox>("cbbTransducerType");
    // A choice is made under a different model first, so that the index of -1 below proves a reset
    // and not just an untouched list.
    product->setCurrentIndex(7);
    list1->setCurrentIndex(1);
    product->setCurrentIndex(2); // LAMDA-NW: one list for two channels
    EXPECT_EQ(list1->currentIndex(), -1);
    EXPECT_EQ(list1->itemText(0), "电流表*2");
    EXPECT_EQ(list1->itemText(1), "电压表*2");
    EXPECT_FALSE(Find<QComboBox>("cbbTransducerType2")->isVisible());
    EXPECT_EQ(Find<QLabel>("cxLabel2")->text(), "传感器配件");
    Sure();
    EXPECT_EQ(messages, QStringList{"请选择传感器配件\rPlease select transducer"});
    list1->setCurrentIndex(1);
    Sure();
    EXPECT_EQ(dialog.result(), 13);
    // One answer covers both channels: entry 1 sets the voltage flag of channels 1 and 2, and
    // channel 3 stays clear.
    EXPECT_TRUE(G().GIsVoltage1 && G().GIsVoltage2);
    EXPECT_FALSE(G().GIsEletric1 || G().GIsEletric2 || G().GIsVoltage3);

    // The hidden dialog still reacts to model changes: entry 8 refills the list with single-sensor
    // texts, and entry 1 needs no sensor, so the list is emptied and disabled.
    product->setCurrentIndex(8);
    EXPECT_EQ(list1->itemText(0), "电流表*1");
    product->setCurrentIndex(1);
    EXPECT_EQ(list1->count(), 0);
    EXPECT_FALSE(list1->isEnabled());
}

TEST_F(FrmSelectFixture, CloseClearsTheModelAndAsksToTerminate)
{
    // Starts from a stored model so that the clearing by the Close button can be seen.
    G().GSelectType = 15;
    QSignalSpy terminate(&dialog, &TFrmSelect::TerminateApplication);
    QTest::mouseClick(Find<QPushButton>("cxButtonClose"), Qt::LeftButton);
    EXPECT_EQ(G().GSelectType, 0);
    EXPECT_TRUE(dialog.TerminateRequested());
    EXPECT_EQ(terminate.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FrmSelectFixture, EscapeDoesNotEndTheDialog)
{
    // Escape rejects a QDialog by default, which would close this one without a model or a request
    // to terminate.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
}
