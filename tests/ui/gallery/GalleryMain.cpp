// widget_gallery OUTDIR: renders the instruments, the parameter grid, the product
// selection dialog and the flags with Chinese and English texts into OUTDIR/*.png.
#include "app/CaptionMap.h"
#include "app/ResCatalogue.h"
#include "link/ProcessValues.h"
#include "model/GridCatalog.h"
#include "model/ModelLayout.h"
#include "ui/Ab120Meter.h"
#include "ui/AbLed.h"
#include "ui/AbThermometer.h"
#include "ui/AbToggleSwitch.h"
#include "ui/FlagIcons.h"
#include "ui/FrmSelect.h"
#include "ui/InstrumentLooks.h"
#include "ui/VerticalGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstdio>

namespace {
// Set once in main from the first argument, before anything is rendered. The file paths are built
// by joining a slash and a name to it, so the directory has to exist by then.
QString OutDir;
// Language of the current pass. Captions are fetched while the widgets are built, so main sets
// this before calling the render functions; changing it later would alter the file name but not
// the texts already in a widget.
bool Chinese = true;

QString Text(TRes id)
{
    return Chinese ? ResChinese(id) : ResEnglish(id);
}

// Shows the widget and runs the event loop once so that the layout is settled before the grab. The
// language goes into the name: "io-panel" becomes OUTDIR/io-panel-zh.png in the Chinese pass. A
// failed write is reported on stderr and the run goes on.
void Save(QWidget& w, const QString& name)
{
    w.show();
    QApplication::processEvents();
    const QString path = OutDir + "/" + name + (Chinese ? "-zh" : "-en") + ".png";
    if (!w.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
    w.hide();
}

// The box has no parent yet. The caller must put it into the page's layout, which makes the page
// its owner.
QGroupBox* Panel(const QString& title)
{
    auto* box = new QGroupBox(title);
    box->setStyleSheet("QGroupBox { font-weight: bold; }");
    return box;
}

// The IO page as a LAMDA-NW with voltmeters shows it: outputs and inputs 5..8 grey,
// current meters inactive, the second thermometer grey; one voltage beyond its range.
void RenderIoPanel()
{
    // G() is shared with the grid and the dialog renders, so it is reset first and the flags this
    // page needs are set afterwards.
    G().Reset();
    G().GIsVoltage1 = G().GIsVoltage2 = true;
    G().GIsVoltage3 = G().GIsVoltage4 = false;
    // Lives on the stack and becomes the parent of the boxes through its layout, so everything
    // built below is freed on return.
    QWidget page;
    page.resize(700, 560);
    auto* v = new QVBoxLayout(&page);

    auto* doBox = Panel(Chinese ? "输出" : "Outputs");
    auto* doRow = new QHBoxLayout(doBox);
    QList<TAbToggleSwitch*> switches;
    for (int i = 0; i < 8; ++i) {
        auto* sw = new TAbToggleSwitch;
        sw->setObjectName(QString("AbToggleSwitch%1").arg(i + 1));
        sw->SetCaption(QString("DO-%1").arg(i + 1));
        sw->SetTag(i + 1);
        sw->SetStatusBit(i);
        // The same word goes to all eight switches and each is given its own bit: 0x05 has bits 0
        // and 2 set, which belong to DO-1 and DO-3. The tag counts from 1, the bit from 0.
        sw->SetStatusInt(0x05);
        doRow->addWidget(sw);
        switches << sw;
    }
    // mid(4) takes indexes 4 to 7, that is DO-5 to DO-8.
    GreyOutSwitches(switches.mid(4));
    v->addWidget(doBox, 3);

    auto* diBox = Panel(Chinese ? "输入" : "Inputs");
    auto* diRow = new QHBoxLayout(diBox);
    QList<TAbLed*> leds;
    for (int i = 0; i < 8; ++i) {
        auto* led = new TAbLed;
        led->SetCaption(QString("DI-%1").arg(i + 1));
        led->SetStatusBit(i);
        // Bits 0 and 1 are set, the ones given to DI-1 and DI-2.
        led->SetStatusInt(0x03);
        diRow->addWidget(led);
        leds << led;
    }
    GreyOutLeds(leds.mid(4));
    v->addWidget(diBox, 2);

    auto* lower = new QHBoxLayout;
    auto* meterBox = Panel(Chinese ? "模拟量" : "Analog");
    auto* grid = new QGridLayout(meterBox);
    QList<TAb120Meter*> meters;
    const TRes names[] = {TRes::resCptAb120MeterV1, TRes::resCptAb120MeterV2, TRes::resCptAb120MeterE1,
                          TRes::resCptAb120MeterE2};
    // Matched to names by index: the first two values go to the voltage meters, the last two to
    // the current meters. 12000 is the voltage beyond the range.
    const int raws[] = {7350, 12000, 4000, 0};
    for (int i = 0; i < 4; ++i) {
        auto* m = new TAb120Meter;
        // The other two meters keep the scale a new TAb120Meter starts with.
        if (i < 2)
            m->SetScale(TInstrumentScale::Voltage());
        m->SetSignalName(Text(names[i]));
        m->SetRaw(raws[i]);
        // Fills the grid row by row: meter 1 lands in row 0, column 1, and meter 2 in row 1,
        // column 0.
        grid->addWidget(m, i / 2, i % 2);
        meters << m;
    }
    // Ab120Meter1, 2 are voltage, 5, 6 current: take the order ApplyMeterLooks expects.
    ApplyMeterLooks({meters[0], meters[1], nullptr, nullptr, meters[2], meters[3]});
    lower->addWidget(meterBox, 3);

    auto* tempBox = Panel(Chinese ? "温度" : "Temperature");
    auto* tRow = new QHBoxLayout(tempBox);
    auto* t4 = new TAbThermometer;
    t4->SetSignalName(Text(TRes::resCptAbThermometer1));
    t4->SetRaw(12550);
    auto* t3 = new TAbThermometer;
    t3->SetSignalName(Text(TRes::resCptAbThermometer2));
    GreyOutThermometers({t3});
    tRow->addWidget(t4);
    tRow->addWidget(t3);
    lower->addWidget(tempBox, 2);
    // Only here do the meter and temperature boxes get the page as their parent. The stretch
    // factors share the height 3 : 2 : 6 between outputs, inputs and this row.
    v->addLayout(lower, 6);
    Save(page, "io-panel");
}

// The four meters of a DELTA at a few sizes, to see how they scale.
void RenderMeterSizes()
{
    // The fixed widths below add up to 970, more than the 900 asked for, so the layout's minimum
    // size widens the page when it is shown.
    QWidget page;
    page.resize(900, 330);
    auto* h = new QHBoxLayout(&page);
    const QSize sizes[] = {{120, 100}, {180, 150}, {260, 210}, {320, 300}};
    const int raws[] = {0, 9999, 20000, 30000};
    for (int i = 0; i < 4; ++i) {
        auto* m = new TAb120Meter;
        m->SetSignalName(Text(TRes::resCptAb120MeterE3));
        m->SetRaw(raws[i]);
        // Fixed, because the layout would otherwise stretch the meters and the sizes under
        // comparison would be lost.
        m->setFixedSize(sizes[i]);
        h->addWidget(m, 0, Qt::AlignBottom);
    }
    auto* t = new TAbThermometer;
    t->SetSignalName(Text(TRes::resCptAbThermometer1));
    t->SetRaw(31000);
    t->setFixedSize(90, 300);
    h->addWidget(t, 0, Qt::AlignBottom);
    Save(page, "meter-sizes");
}

// Builds the parameter grid as the given model shows it. The order matters: categories before the
// rows that name them, rows before their visibility and captions, which are addressed by row name.
void RenderGrid(int model, int height, int scrollTo)
{
    G().Reset();
    G().GIsVoltage3 = G().GIsVoltage4 = false; // a LAMDA or OMEGAX with voltmeters
    TVerticalGrid grid;
    grid.setObjectName("cxVerticalGridParams");
    grid.resize(560, height);
    for (const TGridCategoryDef& c : GridCatalog::Categories())
        grid.AddCategory(c.name, QString::fromUtf8(c.caption));
    for (const TGridRowDef& r : GridCatalog::Rows()) {
        QStringList captions;
        for (const char* c : r.captions)
            captions << QString::fromUtf8(c);
        grid.AddMultiEditorRow(r.name, r.category, captions, r.kinds);
        // Only the starting state; the model's layout below may show the row again.
        if (r.hiddenAtDesign)
            grid.SetRowVisible(r.name, false);
    }
    // Reads the flags in G(), so they have to be set before this call.
    const TLayout layout = ModelLayout::Build(model, G(), "1.0.0");
    // Rows without an entry in the layout keep the visibility they got above.
    for (auto it = layout.visible.begin(); it != layout.visible.end(); ++it)
        grid.SetRowVisible(it.key(), it.value());
    // Replaces the catalogue captions with those of the current language. Entries of other kinds
    // than editor and category are skipped.
    for (const TrCaption& c : CaptionsFor(model, [](TRes id) { return Text(id); })) {
        if (c.Kind == ckEditor)
            grid.SetEditorCaption(c.ObjectName, c.Editor, c.Text);
        else if (c.Kind == ckCategory)
            grid.SetCategoryCaption(c.ObjectName, c.Text);
    }
    grid.SetEditorValue("cxMultiEditorRowDevname", 0, Chinese ? "一号泵房" : "Pump house 1");
    grid.SetEditorValue("cxMultiEditorRow485Param", 0, "9600");
    grid.SetEditorValue("cxMultiEditorRow485Param", 1, "ODD");
    grid.SetEditorValue("cxMultiEditorRow485Param", 2, "8");
    grid.SetEditorValue("cxMultiEditorRow485Param", 3, "1");
    grid.SetEditorValue("cxMultiEditorRowmodbusaddr", 0, "1");
    grid.SetEditorValue("cxMultiEditorRowWanIP", 0, "192.168.1.200");
    grid.SetEditorValue("cxMultiEditorRowwifiSta", 0, "2");
    grid.SetEditorValue("cxMultiEditorRowCalibrationV1", 0, "1000");
    grid.SetEditorValue("cxMultiEditorRowCalibrationV1", 1, "0");
    grid.SetCategoryExpanded("cxVerticalGridPCatRowWIFI", false);
    grid.show();
    // A scroll bar clamps its value to its range, and the range follows from the laid out content,
    // so pending events are handled before scrolling.
    QApplication::processEvents();
    grid.verticalScrollBar()->setValue(scrollTo);
    // The editor may be missing, in which case the grid is drawn without a focused field.
    if (QWidget* e = grid.Editor("cxMultiEditorRowtcpcPort", 0))
        e->setFocus();
    Save(grid, QString("grid-%1-%2").arg(model).arg(scrollTo));
}

// A negative index leaves the dialog as it opens; otherwise that product is chosen first. The
// index is part of the name, so -1 gives select--1-zh.png and 6 gives select-6-zh.png.
void RenderSelect(int productIndex)
{
    G().Reset();
    // Looks the text up by key in the current language. A key the catalogue does not know falls
    // back to the English text passed along, in the Chinese pass too.
    TFrmSelect dialog([](const char* key, const char* english) {
        TRes id;
        if (!FindRes(QString::fromLatin1(key), &id))
            return QString::fromUtf8(english);
        return Text(id);
    });
    dialog.show();
    QApplication::processEvents();
    if (productIndex >= 0) {
        dialog.findChild<QComboBox*>("cbbProductType")->setCurrentIndex(productIndex);
        // The product box is taken for granted, while this one is checked and may be absent.
        if (auto* l = dialog.findChild<QComboBox*>("cbbTransducerType"))
            l->setCurrentIndex(1);
    }
    // grab() shows the client area only; the title goes on top so that it can be checked too.
    const QPixmap body = dialog.grab();
    QPixmap framed(body.width(), body.height() + 26);
    framed.fill(QColor(0xDD, 0xE1, 0xE6));
    QPainter p(&framed);
    p.drawText(QRect(8, 0, body.width() - 16, 26), Qt::AlignVCenter, dialog.windowTitle());
    p.drawPixmap(0, 26, body);
    // The painter has to let go of the pixmap before it is saved.
    p.end();
    const QString path = OutDir + QString("/select-%1%2.png").arg(productIndex).arg(Chinese ? "-zh" : "-en");
    framed.save(path);
    std::printf("%s\n", qPrintable(path));
}

void RenderFlags()
{
    // The sheet holds only pictures and numbers, so one language pass is enough.
    if (!Chinese)
        return;
    const QList<int> ids = FlagLocaleIds();
    QPixmap pm(560, 40 + 70 * ids.size() / 4);
    pm.fill(Qt::white);
    QPainter p(&pm);
    int i = 0;
    for (int id : ids) {
        // Four flags to a row. Index 5, for example, is column 1 of row 1: x = 10 + 140 = 150 and
        // y = 10 + 80 = 90.
        const int x = 10 + (i % 4) * 140;
        const int y = 10 + (i / 4) * 80;
        p.drawPixmap(x, y, FlagIcon(id).pixmap(QSize(16, 11)));
        p.drawPixmap(x + 22, y, FlagIcon(id).pixmap(QSize(24, 16)));
        p.drawPixmap(x + 52, y, FlagIcon(id).pixmap(QSize(72, 48)));
        p.drawText(x, y + 62, QString::number(id));
        ++i;
    }
    p.end();
    const QString path = OutDir + "/flags.png";
    pm.save(path);
    std::printf("%s\n", qPrintable(path));
}
} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin when constructed, so the default must be in place
    // before that. A value set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication has removed the Qt options from argc and argv, so argv[1] is the
    // directory even when such options come first.
    if (argc < 2) {
        std::fprintf(stderr, "usage: widget_gallery OUTDIR\n");
        return 2;
    }
    OutDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(OutDir);
    for (bool zh : {true, false}) {
        Chinese = zh;
        RenderIoPanel();
        RenderMeterSizes();
        RenderGrid(13, 900, 0);
        RenderGrid(19, 600, 0);
        RenderSelect(-1);
        RenderSelect(6);
        RenderFlags();
    }
    return 0;
}
