// Round trips to the stack over loopback: Identity Get_Attribute_Single on one session,
// and ListIdentity by UDP. Time per iteration is the round-trip time; items/s the rate.
#include "StackClient.h"

#include <benchmark/benchmark.h>
#include <cstdio>

using namespace eiptest;

namespace {

CStackHost& Host()
{
    static CStackHost* pHost = [] {
        auto* p = new CStackHost;
        if (p->Start() != eip::STAT_OK) {
            std::fprintf(stderr, "the stack did not start\n");
            std::exit(1);
        }
        return p;
    }();
    return *pHost;
}

void BM_IdentityGetAttributeSingle(benchmark::State& state)
{
    Host();
    CTcpClient c;
    if (!c.Connect()) {
        state.SkipWithError("connect");
        return;
    }
    const std::uint32_t dwSession = RegisterSession(c);
    const Bytes frame = EncapFrame(0x6F, dwSession, RRBody(Hex("0e 03 20 01 24 01 30 07")));
    for (auto _ : state) {
        c.Send(frame);
        Bytes r = c.RecvEncap();
        if (r.size() != 24 + 16 + 4 + 25) {
            state.SkipWithError("bad reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdentityGetAttributeSingle)->UseRealTime()->MinTime(2.0);

void BM_ListIdentityUdp(benchmark::State& state)
{
    Host();
    CUdpClient udp;
    const Bytes request = EncapFrame(0x63, 0, {});
    for (auto _ : state) {
        udp.SendTo(request);
        if (udp.Recv().size() != 88) {
            state.SkipWithError("bad reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListIdentityUdp)->UseRealTime()->MinTime(2.0);

} // namespace
