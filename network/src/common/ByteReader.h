// Bounded readers and writers for wire data. Every read checks the bytes that
// remain; a failed read leaves the value zero and marks the reader failed, so a
// decoder tests Ok() once after a group of fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace eip {

// m_pos moves only after a bounds check, so it never passes m_n, and Remaining and Rest cannot
// underflow.
class CByteReader {
public:
    CByteReader() = default;
    // A null pointer is treated as an empty buffer, whatever n says.
    CByteReader(const std::uint8_t* p, std::size_t n) : m_p(p), m_n(p == nullptr ? 0 : n) {}
    explicit CByteReader(std::span<const std::uint8_t> s) : m_p(s.data()), m_n(s.size()) {}

    bool Ok() const { return m_bOk; }
    std::size_t Pos() const { return m_pos; }
    std::size_t Size() const { return m_n; }
    std::size_t Remaining() const { return m_n - m_pos; }
    const std::uint8_t* Here() const { return m_p + m_pos; }
    std::span<const std::uint8_t> Rest() const { return {m_p + m_pos, m_n - m_pos}; }

    // After any failed read Has is false for every n, so the reader stays failed and each later
    // read returns zero.
    bool Has(std::size_t n) const { return m_bOk && n <= Remaining(); }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Le(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Le(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Le(4)); }
    // Network byte order (the socket-address fields).
    std::uint16_t U16Be() { return static_cast<std::uint16_t>(Be(2)); }
    std::uint32_t U32Be() { return static_cast<std::uint32_t>(Be(4)); }

    bool Skip(std::size_t n)
    {
        if (!Has(n)) {
            m_bOk = false;
            return false;
        }
        m_pos += n;
        return true;
    }
    // A view of the next n bytes (empty and failed when they are not there).
    std::span<const std::uint8_t> Bytes(std::size_t n)
    {
        if (!Has(n)) {
            m_bOk = false;
            return {};
        }
        std::span<const std::uint8_t> s(m_p + m_pos, n);
        m_pos += n;
        return s;
    }
    // Returns false and writes nothing to pOut when fewer than n bytes remain. The memcpy is
    // skipped for n 0, where the view may have no data pointer.
    bool Copy(void* pOut, std::size_t n)
    {
        auto s = Bytes(n);
        if (s.size() != n) {
            return false;
        }
        if (n != 0) {
            std::memcpy(pOut, s.data(), n);
        }
        return true;
    }

private:
    // Least significant byte first: bytes 34 12 read as 0x1234.
    std::uint32_t Le(std::size_t n)
    {
        if (!Has(n)) {
            m_bOk = false;
            return 0;
        }
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            v |= static_cast<std::uint32_t>(m_p[m_pos + i]) << (8 * i);
        }
        m_pos += n;
        return v;
    }
    // Most significant byte first: bytes 12 34 read as 0x1234.
    std::uint32_t Be(std::size_t n)
    {
        if (!Has(n)) {
            m_bOk = false;
            return 0;
        }
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            v = (v << 8) | m_p[m_pos + i];
        }
        m_pos += n;
        return v;
    }

    const std::uint8_t* m_p = nullptr;
    std::size_t m_n = 0;
    std::size_t m_pos = 0;
    bool m_bOk = true;
};

// Either writes into a fixed buffer, which fails for good once a write would overrun, or appends
// to a vector that grows as needed.
class CByteWriter {
public:
    CByteWriter(std::uint8_t* p, std::size_t nCapacity) : m_p(p), m_n(nCapacity) {}
    // Appends to the end of a growing buffer; positions count from the buffer's start.
    explicit CByteWriter(std::vector<std::uint8_t>& rBuffer)
        : m_p(rBuffer.data()), m_n(rBuffer.size()), m_pos(rBuffer.size()), m_pVector(&rBuffer)
    {
    }

    bool Ok() const { return m_bOk; }
    std::size_t Pos() const { return m_pos; }
    std::size_t Remaining() const { return m_n - m_pos; }
    std::uint8_t* Data() const { return m_p; }

    void U8(std::uint32_t v) { Le(v, 1); }
    void U16(std::uint32_t v) { Le(v, 2); }
    void U32(std::uint32_t v) { Le(v, 4); }
    void U16Be(std::uint32_t v) { Be(v, 2); }
    void U32Be(std::uint32_t v) { Be(v, 4); }
    // memmove keeps the copy correct when p points into this writer's own buffer.
    void Bytes(const void* p, std::size_t n)
    {
        if (!Room(n)) {
            return;
        }
        if (n != 0) {
            std::memmove(m_p + m_pos, p, n);
        }
        m_pos += n;
    }
    void Bytes(std::span<const std::uint8_t> s) { Bytes(s.data(), s.size()); }
    void Fill(std::uint8_t b, std::size_t n)
    {
        if (!Room(n)) {
            return;
        }
        std::memset(m_p + m_pos, b, n);
        m_pos += n;
    }
    // Rewrites a little-endian 16-bit field already written at nPos.
    void PatchU16(std::size_t nPos, std::uint32_t v)
    {
        // Only bytes already written may be patched, and m_pos stays where it is. This lets a
        // length field be filled in after its body has been written.
        if (nPos + 2 > m_pos) {
            m_bOk = false;
            return;
        }
        m_p[nPos] = static_cast<std::uint8_t>(v);
        m_p[nPos + 1] = static_cast<std::uint8_t>(v >> 8);
    }

private:
    // For a vector writer, the vector grows to exactly m_pos + n and m_p is reloaded, because
    // resize may move the storage. A pointer taken from Data() before a write can therefore dangle
    // after it.
    bool Room(std::size_t n)
    {
        if (m_bOk && m_pVector != nullptr && n > Remaining()) {
            m_pVector->resize(m_pos + n);
            m_p = m_pVector->data();
            m_n = m_pVector->size();
        }
        // A fixed buffer that is short, or a writer that has already failed, stops here, and the
        // failure sticks.
        if (!m_bOk || n > Remaining()) {
            m_bOk = false;
            return false;
        }
        return true;
    }
    void Le(std::uint32_t v, std::size_t n)
    {
        if (!Room(n)) {
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            m_p[m_pos++] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    void Be(std::uint32_t v, std::size_t n)
    {
        if (!Room(n)) {
            return;
        }
        // i counts down from n - 1, so U16Be with 0x1234 writes 12 34.
        for (std::size_t i = n; i-- > 0;) {
            m_p[m_pos++] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }

    std::uint8_t* m_p;
    std::size_t m_n;
    std::size_t m_pos = 0;
    std::vector<std::uint8_t>* m_pVector = nullptr;
    bool m_bOk = true;
};

} // namespace eip
