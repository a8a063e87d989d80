#include "io/IoLayer.h"

#include "common/CipCodes.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace eip {

namespace {

void Count(ST_IO_COUNTERS* const (&apCounters)[2], bool bProduced, std::size_t nBytes)
{
    for (ST_IO_COUNTERS* p : apCounters) {
        if (p == nullptr) {
            continue;
        }
        if (bProduced) {
            ++p->dwProduced;
            p->dwBytesProduced += static_cast<std::uint32_t>(nBytes);
        } else {
            ++p->dwConsumed;
            p->dwBytesConsumed += static_cast<std::uint32_t>(nBytes);
        }
    }
}

} // namespace

EN_IO_HEADER_MODE IoHeaderMode(std::uint16_t wFormat)
{
    switch (wFormat) {
    case 0:
        return IO_HEADER_RUN_IDLE;
    case 1:
        return IO_HEADER_ZERO_LENGTH;
    default:
        return IO_HEADER_NONE;
    }
}

std::int64_t CIoLayer::SteadyNowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void CIoLayer::Init(Sender sender, Locker locker, NewDataHook hook)
{
    m_productions.fill(ST_IO_PRODUCTION{});
    m_consumptions.fill(ST_IO_CONSUMPTION{});
    m_consumerIndex.clear();
    m_consumerIndex.reserve(IO_TABLE_SIZE);
    m_sender = std::move(sender);
    m_locker = std::move(locker);
    m_newData = std::move(hook);
}

void CIoLayer::Exit()
{
    m_productions.fill(ST_IO_PRODUCTION{});
    m_consumptions.fill(ST_IO_CONSUMPTION{});
    m_consumerIndex.clear();
}

int CIoLayer::AddProduction(const ST_IO_PRODUCTION& entry)
{
    for (std::size_t i = 0; i < m_productions.size(); ++i) {
        if (m_productions[i].bFree) {
            m_productions[i] = entry;
            m_productions[i].bFree = false;
            m_productions[i].llNextUs = 0; // the first datagram goes at the next step
            m_productions[i].dwSequence = 0;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CIoLayer::AddConsumption(const ST_IO_CONSUMPTION& entry)
{
    for (std::size_t i = 0; i < m_consumptions.size(); ++i) {
        if (m_consumptions[i].bFree) {
            m_consumptions[i] = entry;
            m_consumptions[i].bFree = false;
            m_consumptions[i].llLastUs = m_clock();
            m_consumptions[i].bSequenceSeen = false;
            m_consumerIndex.try_emplace(ConsumerKey(entry.dwConnectionId, entry.dwPeerAddr), static_cast<int>(i));
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CIoLayer::RemoveProduction(int nIndex)
{
    if (ST_IO_PRODUCTION* p = Production(nIndex)) {
        *p = ST_IO_PRODUCTION{};
    }
}

void CIoLayer::RemoveConsumption(int nIndex)
{
    ST_IO_CONSUMPTION* p = Consumption(nIndex);
    if (p == nullptr) {
        return;
    }
    const std::uint64_t qwKey = ConsumerKey(p->dwConnectionId, p->dwPeerAddr);
    *p = ST_IO_CONSUMPTION{};
    const auto it = m_consumerIndex.find(qwKey);
    if (it == m_consumerIndex.end() || it->second != nIndex) {
        return;
    }
    m_consumerIndex.erase(it);
    // Another entry with the same ID and sender takes its place, as the table's first.
    for (std::size_t i = 0; i < m_consumptions.size(); ++i) {
        const ST_IO_CONSUMPTION& e = m_consumptions[i];
        if (!e.bFree && ConsumerKey(e.dwConnectionId, e.dwPeerAddr) == qwKey) {
            m_consumerIndex.emplace(qwKey, static_cast<int>(i));
            break;
        }
    }
}

ST_IO_PRODUCTION* CIoLayer::Production(int nIndex)
{
    return nIndex >= 0 && static_cast<std::size_t>(nIndex) < m_productions.size() && !m_productions[nIndex].bFree
               ? &m_productions[nIndex]
               : nullptr;
}

ST_IO_CONSUMPTION* CIoLayer::Consumption(int nIndex)
{
    return nIndex >= 0 && static_cast<std::size_t>(nIndex) < m_consumptions.size() && !m_consumptions[nIndex].bFree
               ? &m_consumptions[nIndex]
               : nullptr;
}

std::size_t CIoLayer::ConsumptionsInUse() const
{
    std::size_t n = 0;
    for (const auto& e : m_consumptions) {
        n += e.bFree ? 0 : 1;
    }
    return n;
}

void CIoLayer::ProductionStep()
{
    for (auto& e : m_productions) {
        if (e.bFree) {
            continue;
        }
        const std::int64_t llNow = m_clock();
        const std::int64_t llDue = e.llNextUs;
        if (llDue != 0 && llNow < llDue) {
            continue;
        }
        Produce(e);
        // On time, the next deadline follows this one, so a late pass does not push the rest back;
        // a whole interval late, the schedule starts again from now rather than sending a burst.
        const auto llInterval = static_cast<std::int64_t>(e.dwIntervalUs);
        if (llDue != 0 && llInterval > 0 && llNow - llDue < llInterval) {
            e.llNextUs = llDue + llInterval;
        }
    }
}

std::int64_t CIoLayer::NextProductionUs() const
{
    std::int64_t llNext = NO_DEADLINE;
    for (const auto& e : m_productions) {
        // An interval of 0 is produced at every pass; it sets no deadline to wake for.
        if (!e.bFree && e.dwIntervalUs > 0 && e.llNextUs < llNext) {
            llNext = e.llNextUs;
        }
    }
    return llNext;
}

void CIoLayer::Produce(ST_IO_PRODUCTION& e)
{
    std::array<std::uint8_t, 600> abyDatagram{};
    CByteWriter w(abyDatagram.data(), abyDatagram.size());
    ++e.dwSequence; // one per attempt
    const std::size_t nData = static_cast<std::size_t>(e.bClass1 ? 2 : 0) + (e.eMode == IO_HEADER_RUN_IDLE ? 4 : 0) + e.wSize;
    w.U16(2);
    w.U16(CPF_SEQUENCED_ADDRESS);
    w.U16(8);
    w.U32(e.dwConnectionId);
    w.U32(e.dwSequence);
    w.U16(CPF_CONNECTED_DATA);
    w.U16(static_cast<std::uint32_t>(nData));
    if (e.bClass1) {
        w.U16(e.dwSequence & 0xFFFF);
    }
    if (e.eMode == IO_HEADER_RUN_IDLE) {
        w.U32(1); // this stack always runs
    }
    if (m_locker) {
        m_locker(e.nMutex, true);
    }
    w.Bytes(e.pData, e.wSize);
    if (e.pwNewData != nullptr) {
        *e.pwNewData = 0;
    }
    if (m_locker) {
        m_locker(e.nMutex, false);
    }
    // A datagram that could not go is counted; the next RPI tries again.
    e.llNextUs = m_clock() + e.dwIntervalUs;
    if (!w.Ok() || !m_sender || !m_sender(e.dwDestAddr, {abyDatagram.data(), w.Pos()})) {
        for (ST_IO_COUNTERS* p : e.apCounters) {
            if (p != nullptr) {
                ++p->dwSendFailures;
            }
        }
        return;
    }
    Count(e.apCounters, true, e.wSize);
}

bool CIoLayer::Expired(const ST_IO_CONSUMPTION& e, std::int64_t llAtUs)
{
    const std::int64_t llLimit = e.bSequenceSeen ? e.dwReloadUs : IO_FIRST_DATAGRAM_WAIT_US;
    return !e.bFree && llAtUs - e.llLastUs >= llLimit;
}

void CIoLayer::WatchdogStep(const ReadWaiting& readWaiting, const TimeoutHandler& onTimeout)
{
    const std::int64_t llNow = m_clock();
    bool bAny = false;
    for (const auto& e : m_consumptions) {
        bAny = bAny || Expired(e, llNow);
    }
    if (!bAny) {
        return;
    }
    // A peer is judged by when its datagrams reached this host: what waits unread (the stack kept
    // from running) is taken first, each datagram with its arrival, however long the wait was. What
    // the read could not take came after the instant it gives: a peer is judged up to there only.
    std::int64_t llJudged = llNow;
    if (readWaiting) {
        llJudged = std::min(llNow, readWaiting());
    }
    for (auto& e : m_consumptions) {
        if (!Expired(e, llJudged)) {
            continue;
        }
        const std::uint16_t wOwner = e.wOwner;
        if (onTimeout) {
            onTimeout(wOwner); // closes the connection, and with it this entry
        }
    }
}

int CIoLayer::FindConsumption(std::uint32_t dwConnectionId, std::uint32_t dwSender) const
{
    const auto it = m_consumerIndex.find(ConsumerKey(dwConnectionId, dwSender));
    return it == m_consumerIndex.end() ? -1 : it->second;
}

bool CIoLayer::Wanted(std::span<const std::uint8_t> datagram, std::uint32_t dwSender) const
{
    // Item count, then the sequenced address item's type, length and connection ID.
    if (datagram.size() < 10) {
        return false;
    }
    CByteReader r(datagram);
    r.U16();
    const std::uint16_t wType = r.U16();
    r.U16();
    const std::uint32_t dwId = r.U32();
    return r.Ok() && wType == CPF_SEQUENCED_ADDRESS && FindConsumption(dwId, dwSender) >= 0;
}

EN_IO_DROP CIoLayer::Consume(const CpfContext& ctx, std::uint32_t dwSender, std::int64_t llArrivedUs)
{
    if (ctx.eKind != CPF_KIND_SEQUENCED) {
        return IO_DROP_NOT_SEQUENCED;
    }
    const int nIndex = FindConsumption(ctx.dwConnectionId, dwSender);
    if (nIndex < 0) {
        return IO_DROP_UNKNOWN_ID;
    }
    ST_IO_CONSUMPTION& e = m_consumptions[static_cast<std::size_t>(nIndex)];
    const std::uint16_t wHeader = e.HeaderLength();
    const std::size_t nLength = ctx.data.size();
    const bool bIdleWithoutData = e.eMode == IO_HEADER_ZERO_LENGTH && nLength == wHeader;
    if (nLength != static_cast<std::size_t>(wHeader) + e.wSize && !bIdleWithoutData) {
        return IO_DROP_LENGTH;
    }
    // Modulo 2^32: a number up to 2^31 ahead of the last one is newer.
    if (e.bSequenceSeen && static_cast<std::int32_t>(ctx.dwSequenceNumber - e.dwLastSequence) < 0) {
        return IO_DROP_OLD_SEQUENCE;
    }
    std::uint16_t wRunIdle = IO_STATUS_RUN;
    if (e.eMode == IO_HEADER_RUN_IDLE) {
        const std::uint8_t byRun = ctx.data[e.bClass1 ? 2 : 0];
        wRunIdle = (byRun & 0x01) != 0 ? IO_STATUS_RUN : IO_STATUS_IDLE;
    } else if (bIdleWithoutData && e.wSize > 0) {
        wRunIdle = IO_STATUS_IDLE;
    }
    e.dwLastSequence = ctx.dwSequenceNumber;
    e.bSequenceSeen = true;
    // Never back: a datagram may have arrived before the entry started.
    e.llLastUs = std::max(e.llLastUs, llArrivedUs);
    const std::uint8_t* pNew = ctx.data.data() + wHeader;
    const std::size_t nNew = bIdleWithoutData ? 0 : e.wSize;
    if (m_locker) {
        m_locker(e.nMutex, true);
    }
    if (e.pwRunIdle != nullptr) {
        *e.pwRunIdle = wRunIdle;
    }
    const bool bChanged = nNew > 0 && std::memcmp(e.pData, pNew, nNew) != 0;
    if (bChanged) {
        std::memcpy(e.pData, pNew, nNew);
    }
    if (m_locker) {
        m_locker(e.nMutex, false);
    }
    if (bChanged && m_newData) {
        m_newData(pNew, nNew);
    }
    Count(e.apCounters, false, nNew);
    return IO_TAKEN;
}

} // namespace eip
