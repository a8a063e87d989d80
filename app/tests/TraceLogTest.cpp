/*
 * Checks that a newly constructed trace log starts out disabled.
 */
#include "TraceLog.h"
#include "tarvic/TempDir.h"
#include <gtest/gtest.h>
TEST(TraceLogTest, Placeholder) { CTraceLog log; EXPECT_FALSE(log.IsEnabled()); }
