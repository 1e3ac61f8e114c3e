/*
 * Starts a simulated module for one model and transport, runs a single query through the core and
 * waits until its queue is idle. The simulator is then stopped and its register map becomes the
 * reference: ExpectedRow reads the words on its own, and the grid must show the same texts. Labels
 * are checked by shape or against the model catalog, and the output switches by their enabled
 * state.
 */
#include "CoreHarness.h"
#include "Oracle.h"

#include <QRegularExpression>

namespace {

struct ReadCase {
    int model;
    bool tcp;
};

// {13, true} becomes "Model13Tcp". googletest needs parameter names that are unique and free of
// spaces and punctuation.
std::string Name(const ::testing::TestParamInfo<ReadCase>& info)
{
    return "Model" + std::to_string(info.param.model) + (info.param.tcp ? "Tcp" : "Pty");
}

class FullReadTest : public ::testing::TestWithParam<ReadCase> {};

// A full read fills every visible bound row with what the module holds and every
// label of the model, with no time-out and no refused request.
TEST_P(FullReadTest, FillsEveryVisibleRowAndLabel)
{
    const ReadCase c = GetParam();
    CoreHarness h(c.model);
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(c.tcp))) << sim.Error().toStdString();
    ASSERT_TRUE(c.tcp ? h.UseTcp(sim.Port()) : h.UseSerial(sim.Link()));

    h.Core->dxBarLargeButtonQueryClick();
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 0);
    EXPECT_EQ(h.Core->ExceptionTotal(), 0);
    sim.Stop();

    const QMap<quint16, quint16> regs = sim.Settings(c.model, 1);
    // With an empty map no row would have an expected value, so stop here and show the simulator's
    // output instead.
    ASSERT_FALSE(regs.isEmpty()) << sim.Output().toStdString();
    int rows = 0;
    for (const auto& row : h.Core->Grid().Rows()) {
        if (!row->Visible() || !row->Binding())
            continue;
        ++rows;
        const auto expected = ExpectedRow(*row->Binding(), regs);
        // ExpectedRow gives no value for a missing register or a data type it does not handle; the
        // dereferences below need one.
        ASSERT_TRUE(expected.has_value()) << row->Name().toStdString() << " has no registers in the module";
        // A row may have more editors than the oracle describes, so the surplus is cut off. Too
        // few values still fail the comparison.
        QStringList shown = row->Values().mid(0, expected->size());
        EXPECT_EQ(shown, *expected) << row->Name().toStdString();
    }
    // Guards against a loop that skipped nearly all rows and so proved nothing.
    EXPECT_GT(rows, 10);

    const QString name = QStringLiteral("SIM-%1-1").arg(QLatin1String(ModelCatalog::Find(c.model)->name));
    EXPECT_EQ(h.View.labels.value("cxLabel3"), QStringLiteral("Dev Name:") + name);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^MCU Software Version:V\\d+\\.[0-9A-F]\\.[0-9A-F]$"))
                    .match(h.View.labels.value("cxLabel1"))
                    .hasMatch())
        << h.View.labels.value("cxLabel1").toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^MCU Hardware Version:V\\d+\\.[0-9A-F]$"))
                    .match(h.View.labels.value("cxLabel6"))
                    .hasMatch());
    // Model 19 is checked for a MAC label, the others for a clock. mid(4) drops "MAC:" and leaves
    // the 12 hex digits that GMacText must equal.
    if (c.model == 19) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^MAC:[0-9A-F]{12}$"))
                        .match(h.View.labels.value("cxLabel24"))
                        .hasMatch());
        EXPECT_EQ(G().GMacText, h.View.labels.value("cxLabel24").mid(4));
    } else {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [1-7]$"))
                        .match(h.View.labels.value("cxLabelDateTime"))
                        .hasMatch())
            << h.View.labels.value("cxLabelDateTime").toStdString();
    }
    // The IO panel got its states: every output switch enabled again after the read.
    const int outputs = ModelCatalog::Find(c.model)->doCount;
    // Switches are numbered from 1, so the last one is doCount itself.
    for (int n = 1; n <= outputs; ++n)
        EXPECT_TRUE(h.Core->Io().SwitchState(n).enabled);
    EXPECT_FALSE(h.View.ioChanges.isEmpty());
}

QList<ReadCase> AllCases()
{
    QList<ReadCase> cases;
    for (int model = 11; model <= 19; ++model) {
        cases.append({model, true});
        cases.append({model, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryModel, FullReadTest, ::testing::ValuesIn(AllCases()), Name);

} // namespace
