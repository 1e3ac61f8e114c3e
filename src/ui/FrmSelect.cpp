/*
 * Runs the modal dialog in which a product model and up to four sensor types are picked. A change
 * of model reshapes the sensor rows; "Sure" hands the list positions to DecideModelSelection and
 * closes the dialog if the result is accepted, after writing it to the shared process values G().
 * "Close" sets the selected model to 0 and signals the application to end. FormShow runs on each
 * show, takes the captions from the lookup and clears the sensor flags in G(), so choices made
 * earlier do not carry over there.
 */
#include "ui/FrmSelect.h"

#include "link/ProcessValues.h"
#include "model/ModelSelection.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFrmSelect::TFrmSelect(TResourceLookup lookup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      FLookup(std::move(lookup))
{
    setObjectName(QStringLiteral("FrmSelect"));
    setModal(true);
    setWindowTitle(QStringLiteral("选择产品型号"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);

    cxLabel1 = new QLabel(QStringLiteral("产品型号"), this);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cbbProductType = new QComboBox(this);
    cbbProductType->setObjectName(QStringLiteral("cbbProductType"));
    cbbProductType->addItems(ModelListEntries());
    // Filling an empty combo box selects its first entry; -1 takes that back, so no model is
    // preselected.
    cbbProductType->setCurrentIndex(-1);
    cbbProductType->setMaxVisibleItems(kModelCount);
    cxLabel1->setBuddy(cbbProductType);
    grid->addWidget(cxLabel1, 0, 0);
    grid->addWidget(cbbProductType, 0, 1);

    for (int n = 0; n < 4; ++n) {
        FSensorLabels[n] = new QLabel(QStringLiteral("传感器配件%1").arg(n + 1), this);
        // Label numbers are shifted by two because cxLabel1 is the model's caption: the first
        // sensor has cxLabel2, the last cxLabel5.
        FSensorLabels[n]->setObjectName(QStringLiteral("cxLabel%1").arg(n + 2));
        FSensorLists[n] = new QComboBox(this);
        FSensorLists[n]->setObjectName(n == 0 ? QStringLiteral("cbbTransducerType")
                                              : QStringLiteral("cbbTransducerType%1").arg(n + 1));
        FSensorLists[n]->setEnabled(false);
        FSensorLabels[n]->setBuddy(FSensorLists[n]);
        grid->addWidget(FSensorLabels[n], n + 1, 0);
        grid->addWidget(FSensorLists[n], n + 1, 1);
    }

    cxButtonSure = new QPushButton(QStringLiteral("确定"), this);
    cxButtonSure->setObjectName(QStringLiteral("cxButtonSure"));
    cxButtonSure->setDefault(true);
    cxButtonClose = new QPushButton(QStringLiteral("关闭"), this);
    cxButtonClose->setObjectName(QStringLiteral("cxButtonClose"));
    for (QPushButton* b : {cxButtonSure, cxButtonClose})
        b->setMinimumWidth(88);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButtonSure);
    buttons->addWidget(cxButtonClose);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(20, 18, 20, 16);
    main->setSpacing(12);
    main->addLayout(grid);
    main->addSpacing(6);
    main->addWidget(line);
    main->addLayout(buttons);

    FitHeight();

    // The texts may separate lines by carriage returns, which become line feeds for the message
    // box. The replacement works on a copy, as the text comes in as a const reference.
    FPresenter = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Warning, parent ? parent->windowTitle() : QString(),
                        QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')), QMessageBox::Ok, parent);
        box.exec();
    };

    // Connected after the lists are filled, so building the dialog does not run the change
    // handler.
    connect(cbbProductType, &QComboBox::currentIndexChanged, this, [this] { cbbProductTypePropertiesChange(); });
    connect(cxButtonSure, &QPushButton::clicked, this, [this] { cxButtonSureClick(); });
    connect(cxButtonClose, &QPushButton::clicked, this, [this] { cxButtonCloseClick(); });
}

void TFrmSelect::FitHeight()
{
    // Fixed size, following the rows shown: two for most models, five for DELTA.
    layout()->activate();
    // The layout was activated first so that the size hint counts the rows just shown or hidden.
    // The width does not go below 380, while the height follows the hint exactly.
    setFixedSize(qMax(380, layout()->sizeHint().width()), layout()->sizeHint().height());
}

void TFrmSelect::SetMessagePresenter(TMessagePresenter presenter)
{
    // An empty presenter is ignored. ShowMessage calls FPresenter without a check, and calling an
    // empty std::function throws.
    if (presenter)
        FPresenter = std::move(presenter);
}

QString TFrmSelect::Text(const char* key, const char* englishDefault) const
{
    return FLookup ? FLookup(key, englishDefault) : QString::fromUtf8(englishDefault);
}

void TFrmSelect::ShowMessage(const QString& text)
{
    FPresenter(this, text);
}

// The order of the two entries matters: cxButtonSureClick passes on the position, not the text, so
// current has to stay first and voltage second. The final -1 undoes the automatic selection of the
// first entry.
void TFrmSelect::FillSensorList(QComboBox* list, const QString& suffix)
{
    list->clear();
    list->addItem(Text("resCptcomboSensorE", "Amperemeter") + suffix);
    list->addItem(Text("resCptcomboSensorV", "Voltmeter") + suffix);
    list->setCurrentIndex(-1);
}

void TFrmSelect::showEvent(QShowEvent* event)
{
    // Must come before the centring, which uses the frame's size. The move shifts the window by
    // the distance between the centres: screen centre (960, 540), frame centre (300, 200) and
    // position (100, 50) give (760, 390).
    FormShow();
    // Centred on the screen, not over the main window: at the first start that window
    // is not in its place yet.
    if (QScreen* s = parentWidget() ? parentWidget()->screen() : screen())
        move(s->availableGeometry().center() - frameGeometry().center() + pos());
    QDialog::showEvent(event);
}

void TFrmSelect::keyPressEvent(QKeyEvent* event)
{
    // The only ways out are "Sure" and "Close"; Escape would leave the program
    // running without a model.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event ends its way here; QDialog's own handler would reject the dialog on
        // Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmSelect::FormShow()
{
    setWindowTitle(Text("resCptFrmSelect", "Select Production Type"));
    cxLabel1->setText(Text("resCptLabelSelect", "Production Type"));
    FSensorLabels[0]->setText(Text("resCptLabelTransducer", "Transducer"));
    cxButtonSure->setText(Text("resCptcxButtonSure", "Sure"));
    cxButtonClose->setText(Text("resCptcxButtonClose", "Close"));
    TProcessValues& g = G();
    // Channels count from 1 in the process values, while the label and list arrays count from 0.
    for (int n = 1; n <= 4; ++n) {
        g.SetEletric(n, false);
        g.SetVoltage(n, false);
    }
    // Starts at 1 so that the first sensor row stays visible; further rows appear when a model
    // with four lists is chosen.
    for (int n = 1; n < 4; ++n) {
        FSensorLabels[n]->hide();
        FSensorLists[n]->hide();
    }
    FitHeight();
}

void TFrmSelect::cbbProductTypePropertiesChange()
{
    // The choices of the former model are dropped and rows two to four hidden before the new
    // layout is known, so the cases below need to show just what they add.
    for (QComboBox* list : FSensorLists)
        list->setCurrentIndex(-1);
    for (int n = 1; n < 4; ++n) {
        FSensorLabels[n]->hide();
        FSensorLists[n]->hide();
    }
    const TSensorLayout layout = SensorLayoutOf(cbbProductType->currentIndex());
    const QString suffix = SensorItemSuffix(layout);
    switch (layout) {
    case slFourLists: {
        static const char* const keys[] = {"resCptLabelTransducer1", "resCptLabelTransducer2", "resCptLabelTransducer3",
                                           "resCptLabelTransducer4"};
        static const char* const defaults[] = {"Transducer 1", "Transducer 2", "Transducer 3", "Transducer 4"};
        for (int n = 0; n < 4; ++n) {
            FSensorLabels[n]->setText(Text(keys[n], defaults[n]));
            FSensorLabels[n]->show();
            FillSensorList(FSensorLists[n], suffix);
            FSensorLists[n]->show();
            FSensorLists[n]->setEnabled(true);
        }
        break;
    }
    // Both layouts use a single list; what can differ is the suffix of its entries, worked out
    // above from the layout.
    case slPairOfTwo:
    case slSingle:
        FSensorLabels[0]->setText(Text("resCptLabelTransducer", "Transducer"));
        FillSensorList(FSensorLists[0], suffix);
        FSensorLists[0]->setEnabled(true);
        break;
    case slNone:
        FSensorLabels[0]->setText(Text("resCptLabelTransducer", "Transducer"));
        // An emptied list has index -1, which cxButtonSureClick turns into choice 0, so no sensor
        // is passed on for this model.
        FSensorLists[0]->clear();
        FSensorLists[0]->setEnabled(false);
        break;
    }
    FitHeight();
}

void TFrmSelect::cxButtonSureClick()
{
    // Each choice is the list index plus one: 0 for nothing selected, 1 for the amperemeter, 2 for
    // the voltmeter. Hidden lists were reset to -1 on the model change and give 0.
    std::array<int, 4> choices{};
    for (int n = 0; n < 4; ++n)
        choices[n] = FSensorLists[n]->currentIndex() + 1;
    const TModelSelection selection = DecideModelSelection(cbbProductType->currentIndex(), choices);
    // A rejected selection leaves the dialog open and G() unchanged, so the user can correct the
    // choice.
    if (!selection.Accepted()) {
        ShowMessage(selection.Message);
        return;
    }
    ApplyModelSelection(selection, G());
    // The model number becomes the result of exec(), where 0 is already taken by QDialog::Rejected
    // from "Close".
    done(selection.ModelNumber);
}

void TFrmSelect::cxButtonCloseClick()
{
    G().GSelectType = 0;
    // Set before the signal so that a handler already sees TerminateRequested() as true.
    FTerminateRequested = true;
    Q_EMIT TerminateApplication();
    done(QDialog::Rejected);
}
