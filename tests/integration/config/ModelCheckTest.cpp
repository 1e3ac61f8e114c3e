// The model check against simulated modules of the models with Ethernet: a core
// laid out for one model accepts that model's module and no other.
#include "config/ModelCheck.h"
#include "CoreHarness.h"

namespace {

TEST(ModelCheck, EachEthernetModelKnowsItsOwnModulesFromTheOthers)
{
    const QList<int> models{11, 13, 15, 19};
    std::vector<std::unique_ptr<TSimLauncher>> sims;
    for (int model : models) {
        sims.push_back(std::make_unique<TSimLauncher>());
        ASSERT_TRUE(
            sims.back()->Start(SetupOf(model).SimArgs() + QStringList{"--id", "4"}, TSimLauncher::TTransports::TcpOnly))
            << sims.back()->Error().toStdString();
    }
    for (int coreModel : models) {
        CoreHarness h(coreModel, std::make_unique<TFastTickTimer>()); // the time-out of the wrong address comes sooner
        for (int i = 0; i < models.size(); ++i) {
            const TModelCheck c = ModelCheck::Check(*h.Core, QStringLiteral("127.0.0.1"), sims[i]->Port(), 4);
            const TModelCheck::TVerdict expected = models[i] == coreModel ? TModelCheck::Same : TModelCheck::Other;
            EXPECT_EQ(c.verdict, expected)
                << "core " << coreModel << ", module " << models[i] << ": " << c.reason.toStdString();
        }
        // The module's own address is the one asked: another gets no answer.
        const int own = int(models.indexOf(coreModel));
        const TModelCheck wrongId = ModelCheck::Check(*h.Core, QStringLiteral("127.0.0.1"), sims[own]->Port(), 5);
        EXPECT_EQ(wrongId.verdict, TModelCheck::Unreachable);
        EXPECT_EQ(wrongId.reason, "no answer at address 5");
    }
    CoreHarness h(13);
    const quint16 closed = TSimLauncher::UnusedPort();
    const TModelCheck refused = ModelCheck::Check(*h.Core, QStringLiteral("127.0.0.1"), closed, 4);
    EXPECT_EQ(refused.verdict, TModelCheck::Unreachable);
    EXPECT_EQ(refused.reason, QStringLiteral("cannot connect to 127.0.0.1:%1").arg(closed));
}

} // namespace
