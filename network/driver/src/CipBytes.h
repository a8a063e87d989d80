// Bounded little-endian readers and writers for CIP and encapsulation fields.
// A reader knows its end: a field that does not fit fails the reader, it never reads past the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nethra {

class CLeReader {
public:
    CLeReader(const std::uint8_t* pbyData, std::size_t nLength) : m_pbyData(pbyData), m_nLength(pbyData ? nLength : 0) {}

    bool Ok() const { return m_bOk; }
    std::size_t Pos() const { return m_nPos; }
    std::size_t Remaining() const { return m_nLength - m_nPos; }
    const std::uint8_t* Here() const { return m_pbyData + m_nPos; }

    bool Has(std::size_t n) const { return m_bOk && Remaining() >= n; }

    std::uint8_t U8()
    {
        if (!Need(1))
            return 0;
        return m_pbyData[m_nPos++];
    }
    std::uint16_t U16()
    {
        if (!Need(2))
            return 0;
        std::uint16_t w = static_cast<std::uint16_t>(m_pbyData[m_nPos] | (m_pbyData[m_nPos + 1] << 8));
        m_nPos += 2;
        return w;
    }
    std::uint32_t U32()
    {
        if (!Need(4))
            return 0;
        std::uint32_t dw = 0;
        for (int i = 3; i >= 0; --i)
            dw = (dw << 8) | m_pbyData[m_nPos + i];
        m_nPos += 4;
        return dw;
    }
    // Network-order 16 and 32 bit fields (socket addresses inside CIP items).
    std::uint16_t Be16()
    {
        if (!Need(2))
            return 0;
        std::uint16_t w = static_cast<std::uint16_t>((m_pbyData[m_nPos] << 8) | m_pbyData[m_nPos + 1]);
        m_nPos += 2;
        return w;
    }
    bool Bytes(void* pDest, std::size_t n)
    {
        if (!Need(n))
            return false;
        if (n)
            std::memcpy(pDest, m_pbyData + m_nPos, n);
        m_nPos += n;
        return true;
    }
    bool Skip(std::size_t n)
    {
        if (!Need(n))
            return false;
        m_nPos += n;
        return true;
    }

private:
    bool Need(std::size_t n)
    {
        if (!m_bOk || Remaining() < n) {
            m_bOk = false;
            return false;
        }
        return true;
    }

    const std::uint8_t* m_pbyData;
    std::size_t m_nLength;
    std::size_t m_nPos = 0;
    bool m_bOk = true;
};

class CLeWriter {
public:
    explicit CLeWriter(std::vector<std::uint8_t>& rBuffer) : m_rBuffer(rBuffer) {}

    void U8(std::uint8_t by) { m_rBuffer.push_back(by); }
    void U16(std::uint16_t w)
    {
        m_rBuffer.push_back(static_cast<std::uint8_t>(w));
        m_rBuffer.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    void U32(std::uint32_t dw)
    {
        for (int i = 0; i < 4; ++i)
            m_rBuffer.push_back(static_cast<std::uint8_t>(dw >> (8 * i)));
    }
    void Bytes(const void* pData, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(pData);
        // Byte by byte: GCC 12 misreads a range insert of a small array as out of bounds.
        m_rBuffer.reserve(m_rBuffer.size() + n);
        for (std::size_t i = 0; i < n; ++i)
            m_rBuffer.push_back(p[i]);
    }
    std::size_t Size() const { return m_rBuffer.size(); }
    // Patches a 16-bit field written earlier (lengths known only at the end).
    void Patch16(std::size_t nPos, std::uint16_t w)
    {
        m_rBuffer[nPos] = static_cast<std::uint8_t>(w);
        m_rBuffer[nPos + 1] = static_cast<std::uint8_t>(w >> 8);
    }

private:
    std::vector<std::uint8_t>& m_rBuffer;
};

} // namespace nethra
