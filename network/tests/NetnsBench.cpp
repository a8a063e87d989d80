// Benchmark entry: like the tests, it runs only inside a network namespace of its own.
#include "NetnsRun.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    int nResult = 0;
    if (!EnterTestNamespace(argc, argv, nResult)) {
        return nResult;
    }
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
