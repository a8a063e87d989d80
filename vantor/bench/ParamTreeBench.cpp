// A configuration-sized parameter tree: 100,000 numeric and enumeration
// parameters in groups of 100, built, checked through the class profiles and
// formatted in the profiles' display formats; and one group of N members
// filled, looked up by key in another case and emptied key by key.
#include "vantor/AppParamEnumMulti.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppResources.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The 100,000 parameters with a new group every kPerGroup give 1,000 groups under the root.
constexpr UINT kParams = 100000;
constexpr UINT kPerGroup = 100;

CAppResources& Resources()
{
    // All benchmarks share these resources, which are built once and never freed. The numeric
    // class profile gets a SYS_FORMAT_VALUE list of three format strings, which GetFmtValue can
    // use.
    static CAppResources* s_pResources = [] {
        auto* pResources = new CAppResources;
        pResources->Init();
        CAppParamGroup* pNumeric = nullptr;
        pResources->GetAt("CAppParamNumeric", pNumeric);
        auto* pFormats = pNumeric->SetAt("SYS_FORMAT_VALUE", new CAppParamListKey());
        for (const char* psz : {"%d", "0x%04X", "%b"})
            pFormats->InsertAfter(psz, nullptr);
        return pResources;
    }();
    return *s_pResources;
}

// Half numeric, a quarter single-choice, a quarter multi-choice.
std::unique_ptr<CAppParamGroup> BuildTree()
{
    auto pRoot = std::make_unique<CAppParamGroup>("Root");
    CAppParamGroup* pGroup = nullptr;
    for (UINT i = 0; i < kParams; ++i) {
        // A new group opens at each multiple of 100: parameters 0 to 99 fill the first group, 100
        // to 199 the second, and so on.
        if (i % kPerGroup == 0)
            pGroup = pRoot->SetAt("GRP", new CAppParamGroup("Group"), CAppParamGroup::EN_ADD_AUTO_INDEX);
        // i % 4 picks the kind. For i = 5: 5 % 4 = 1 gives a numeric, 5 % 2 = 1 gives VT_UI2, the
        // value is 5, and 5 % 3 ≠ 0 gives decimal.
        switch (i % 4) {
        case 0:
        case 1: {
            auto* p = pGroup->SetAt("NUM", new CAppParamNumeric("Numeric"), CAppParamGroup::EN_ADD_AUTO_INDEX);
            p->SetType(i % 2 ? VT_UI2 : VT_I4);
            CAppVariant vMin, vMax;
            vMin = static_cast<LONG>(0);
            vMax = static_cast<LONG>(60000);
            p->SetMinValue(vMin);
            p->SetMaxValue(vMax);
            // The modulo keeps every value inside the 0 to 60000 bounds set above; for example, i
            // = 60001 stores 1.
            p->SetValue(static_cast<LONG>(i % 60000));
            p->SetBase(i % 3 == 0 ? CAppTools::EN_BASE_HEX : CAppTools::EN_BASE_DEC, &Resources());
            break;
        }
        case 2: {
            auto* p = pGroup->SetAt("ONE", new CAppParamEnumSingle("Single"), CAppParamGroup::EN_ADD_AUTO_INDEX);
            // The entries have values 0 to 7 and empty texts, so the value i % 8 always matches an
            // entry.
            for (DWORD v = 0; v < 8; ++v)
                p->AddEntry(v, "");
            p->SetValue(static_cast<DWORD>(i % 8));
            break;
        }
        default: {
            auto* p = pGroup->SetAt("SET", new CAppParamEnumMulti("Multi"), CAppParamGroup::EN_ADD_AUTO_INDEX);
            for (DWORD v = 0; v < 8; ++v)
                p->AddEntry(0, (i + v) % 3 == 0, v, "Choice");
            break;
        }
        }
    }
    return pRoot;
}

// This walks the tree depth first, recursing into every child group and adding up the formatted
// length of each leaf. The returned sum gives DoNotOptimize a result that depends on every
// formatting call.
size_t FormatAll(CAppParamGroup& group, CAppResources& res)
{
    size_t nLength = 0;
    for (POSITION pos = group.GetStartPosition(); pos != nullptr;) {
        CAppParam* p = group.GetNextPtr(pos);
        if (CAppParamGroup* pChild = p->GetGroup())
            nLength += FormatAll(*pChild, res);
        else
            nLength += static_cast<size_t>(p->GetFmtValue(&res).GetLength());
    }
    return nLength;
}

void BM_BuildTree(benchmark::State& state)
{
    Resources();
    for (auto _ : state) {
        auto pRoot = BuildTree();
        benchmark::DoNotOptimize(pRoot.get());
        // Timing is paused so that freeing the 100,000-parameter tree is not counted as building.
        state.PauseTiming();
        pRoot.reset();
        state.ResumeTiming();
    }
    // Items are iterations times kParams, so the reported rate is in parameters per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParams);
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

void BM_CheckTree(benchmark::State& state)
{
    auto pRoot = BuildTree();
    // The tree is built once and untimed; each iteration checks that same tree again.
    for (auto _ : state)
        pRoot->Check(&Resources());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParams);
}
BENCHMARK(BM_CheckTree)->Unit(benchmark::kMillisecond);

void BM_FormatTree(benchmark::State& state)
{
    auto pRoot = BuildTree();
    // One untimed Check runs before the loop, so each timed iteration does only the formatting
    // walk.
    pRoot->Check(&Resources());
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatAll(*pRoot, Resources()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParams);
}
BENCHMARK(BM_FormatTree)->Unit(benchmark::kMillisecond);

void BM_GroupKeys(benchmark::State& state)
{
    // The member count comes from the Arg list below: 4, 8, 16, 1,000 or 100,000.
    const int nMembers = static_cast<int>(state.range(0));
    std::vector<CString> keys;
    // Keys Param0 to Param(N-1) are formatted before the loop, so string formatting is not timed.
    for (int i = 0; i < nMembers; ++i) {
        CString strKey;
        strKey.Format("Param%d", i);
        keys.push_back(strKey);
    }
    for (auto _ : state) {
        // A fresh group per iteration times filling, lookup and removal together. RemoveParam
        // empties it key by key before it is destroyed.
        CAppParamGroup group("Group");
        for (const CString& strKey : keys)
            group.SetAt(strKey, new CAppParamNumeric("Numeric"));
        for (const CString& strKey : keys)
            benchmark::DoNotOptimize(group._GetAt(CString(strKey).MakeUpper()));
        for (const CString& strKey : keys)
            group.RemoveParam(strKey);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * nMembers);
}
// Sizes range from a few members to 100,000, which shows how lookup cost grows with the group's
// size.
BENCHMARK(BM_GroupKeys)->Arg(4)->Arg(8)->Arg(16)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
