// Every caption of the report pane and the logic panel finds its control.
#include "MainWindowHarness.h"

#include "app/CaptionMap.h"
#include "ui/CaptionApplier.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportCaptions, EveryReportAndLogicCaptionFindsItsControl)
{
    for (const int model : {13, 17}) {
        TWindowFixture f;
        TFrmMain& w = f.Make(SetupOf(model), 0);
        QStringList missing;
        for (const TrCaption& c : CaptionsFor(model))
            // The toolbar's items are another pane's business.
            if (!c.ObjectName.startsWith(QLatin1String("dxBar")) && !ApplyCaption(&w, c))
                missing << c.ObjectName;
        EXPECT_TRUE(missing.isEmpty()) << "model " << model << ": " << qPrintable(missing.join(' '));
    }
}

} // namespace
