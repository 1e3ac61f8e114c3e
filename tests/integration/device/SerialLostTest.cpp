/*
 * Runs the device core on a pseudo-terminal and closes the master end while refresh requests are
 * still queued. The port must then close, auto-refresh must stop, and the dropped requests must be
 * reported once and counted as lost. The send timer is manual and the test never fires it.
 */
#include "RecordingView.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "log/MemoryLogPane.h"
#include "model/ModelCatalog.h"

#include <gtest/gtest.h>

#include <QTest>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// The device end of a serial adapter: a pseudo-terminal whose master side this test
// holds; closing it is pulling the adapter out.
class TUnpluggableLine {
public:
    TUnpluggableLine()
    {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The slave side can be opened only after grantpt and unlockpt; if a step fails, the path
        // stays empty and the test stops at its assertion.
        if (FMaster >= 0 && ::grantpt(FMaster) == 0 && ::unlockpt(FMaster) == 0)
            FSlave = QString::fromLocal8Bit(::ptsname(FMaster));
    }
    ~TUnpluggableLine() { Unplug(); }
    QString Path() const { return FSlave; }
    void Unplug()
    {
        if (FMaster >= 0)
            ::close(FMaster);
        // Makes a second call, such as the destructor's, do nothing instead of closing a reused
        // descriptor number.
        FMaster = -1;
    }

private:
    int FMaster = -1;
    QString FSlave;
};

} // namespace

TEST(SerialLostTest, UnpluggedAdapterClosesThePortAsTheUserWould)
{
    G().Reset();
    TMemoryLogPane pane;
    TRecordingView view;
    auto send = std::make_unique<TManualTickTimer>();
    auto refresh = std::make_unique<TManualTickTimer>();
    TManualTickTimer* refreshTimer = refresh.get();
    ModelCatalog::ApplyChannelFlags({});
    TDeviceCore core(view, &pane, std::move(send), std::move(refresh));
    core.ApplyModel(11);

    TUnpluggableLine line;
    ASSERT_FALSE(line.Path().isEmpty());
    ASSERT_TRUE(core.UseSerialPort(line.Path(), 1, QStringLiteral("9600")));
    core.dxToggleSwitch1Click(true);
    refreshTimer->Fire();
    // Taken before the unplug, because the queue is empty afterwards and the warning must name
    // this count.
    const int pending = core.Queue().Count();
    ASSERT_GT(pending, 0);
    QStringList lost;
    QObject::connect(&core, &TDeviceCore::ConnectionLost, [&](const QString& text) { lost.append(text); });

    line.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.MyComm().OpenStatus(); }, 5000));
    const QString warning = QStringLiteral("串口 %1 已断开，%2 个请求未应答").arg(line.Path()).arg(pending);
    EXPECT_EQ(lost, QStringList{warning});
    EXPECT_EQ(pane.Texts().filter(QStringLiteral("已断开")), QStringList{warning});
    EXPECT_EQ(view.serialPortOpen.last(), false);
    EXPECT_EQ(view.autoRefresh.last(), false);
    EXPECT_FALSE(core.AutoRefresh());
    EXPECT_FALSE(refreshTimer->Enabled());
    EXPECT_TRUE(core.Queue().IsEmpty());
    EXPECT_EQ(core.Queue().LostTotal(), pending);
}
