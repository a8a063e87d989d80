// A program ended from outside (SIGTERM, SIGHUP) lets the save under way finish first.
#include "AppFixture.h"

#include "EndSignals.h"

#include "platform/SaveTransaction.h"

#include <QCoreApplication>
#include <QTest>

#include <csignal>

class EndSignalsTest : public AppFixture
{
protected:
    void TearDown() override
    {
        RemoveEndSignals();
        AppFixture::TearDown();
    }
};

TEST_F(EndSignalsTest, TheProgramEndsOnceTheSaveUnderWayIsDoneAndOnlyOnce)
{
    for (int nSignal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(nSignal);
        int nEnded = 0;
        ASSERT_TRUE(InstallEndSignals([&] { ++nEnded; }));
        {
            CSaveTransaction save;
            ASSERT_EQ(::raise(nSignal), 0);
            // A save that pumps events (a progress window) is not cut short.
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_EQ(nEnded, 0);
            EXPECT_TRUE(save.Commit());
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return nEnded > 0; }));
        // A second signal while ending starts nothing more.
        ASSERT_EQ(::raise(nSignal), 0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(nEnded, 1);
        RemoveEndSignals();
    }
}
