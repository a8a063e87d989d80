/*
 * Serializes values into and out of a byte image at bit granularity. A read/write cursor
 * m_nPosition counts bits from the start of the image. In load mode each Do call reads nBits at
 * the cursor and checks them against the image size. In save mode Do grows the image and writes
 * there. Either way the cursor moves on by nBits, so a record is read back by repeating the same
 * sequence of Do calls that wrote it. CopyData is the shared bit mover, and SwabData optionally
 * reverses the byte order of values up to 32 bits.
 */
#include "vantor/AppDataRecord.h"

#include "vantor/AppException.h"
#include "ParamSupport.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CAppDataRecord, CObject)

IMPLEMENT_REGISTER_CLASS(CAppDataRecord, "")

namespace {

// Byte count that holds a value of nBits bits.
inline std::uint64_t BytesFor(std::uint64_t nBits)
{
    // Rounds up to whole bytes. For example, 17 bits need 3 bytes and 8 bits need 1.
    return (nBits + 7) / 8;
}

} // namespace

CAppDataRecord::CAppDataRecord(int bModeLoad) : m_bModeLoad(bModeLoad)
{
    // The image starts empty and grows in steps of 1024 elements.
    m_arrImage.SetSize(0, 1024);
}

CAppDataRecord::~CAppDataRecord() = default;

void CAppDataRecord::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateEmptyProfile(pResources, "CAppDataRecord");
}

// Switching mode always rewinds the cursor to bit 0, so reading starts from the record's
// beginning.
void CAppDataRecord::SetModeLoad(int bModeLoad)
{
    m_bModeLoad = bModeLoad;
    m_nPosition = 0;
}

UINT CAppDataRecord::GetSize() const
{
    return static_cast<UINT>(m_arrImage.GetSize());
}

// Throws when the buffer is smaller than the image. With an empty image pData is never touched.
void CAppDataRecord::GetData(BYTE* pData, UINT nCapacity) const
{
    if (nCapacity < GetSize())
        throw CAppException(__FILE__, __LINE__, "GetData Error");
    if (GetSize() != 0)
        std::memcpy(pData, m_arrImage.GetData(), GetSize());
}

void CAppDataRecord::SetData(const BYTE* pData, UINT nSize)
{
    m_arrImage.SetSize(nSize, 1024);
    if (nSize != 0)
        std::memcpy(m_arrImage.GetData(), pData, nSize);
}

void CAppDataRecord::GetData(CByteArray& arrData) const
{
    arrData.Copy(m_arrImage);
}

void CAppDataRecord::SetData(const CByteArray& arrData)
{
    m_arrImage.Copy(arrData);
}

void CAppDataRecord::Reserve(UINT nEndByte)
{
    if (nEndByte > GetSize())
        m_arrImage.SetSize(nEndByte, 1024); // new bytes are zero
}

// bSwap is ignored for byte arrays. A zero bit count is a no-op that does not move the cursor.
void CAppDataRecord::Do(CByteArray& arrValue, UINT nBits, int /*bSwap*/)
{
    if (nBits == 0)
        return;
    const UINT nStart = m_nPosition;
    // The cursor moves on before the size checks, so a throw still leaves it past this field.
    m_nPosition += nBits;
    // For example, a start of 5 and 12 bits give nEnd 3, the bytes the image must hold, and nBytes
    // 2, the bytes the value occupies.
    const std::uint64_t nEnd = BytesFor(std::uint64_t(nStart) + nBits);
    const std::uint64_t nBytes = BytesFor(nBits);

    if (m_bModeLoad) {
        if (nEnd > GetSize())
            throw CAppException(__FILE__, __LINE__, "Size Error");
        arrValue.SetSize(0);
        // Clearing to zero first means the resize fills every byte with zero. The top bits of a
        // partial last byte therefore stay 0 after the copy.
        arrValue.SetSize(static_cast<INT_PTR>(nBytes));
        CopyData(arrValue.GetData(), m_arrImage.GetData(), 0, nStart, nBits);
    } else {
        // When saving, the caller's array must already hold at least nBytes bytes.
        if (static_cast<std::uint64_t>(arrValue.GetSize()) < nBytes)
            throw CAppException(__FILE__, __LINE__, "Size Error");
        Reserve(static_cast<UINT>(nEnd));
        CopyData(m_arrImage.GetData(), arrValue.GetData(), nStart, 0, nBits);
    }
}

void CAppDataRecord::Do(CAppVariant& vValue, UINT nBits, int bSwap)
{
    if (nBits == 0)
        return;
    const UINT nStart = m_nPosition;
    m_nPosition += nBits;
    const std::uint64_t nEnd = BytesFor(std::uint64_t(nStart) + nBits);
    // Only values that fit in 4 bytes (up to 32 bits) are allowed. The cursor has already moved
    // when this throws.
    if (BytesFor(nBits) > 4)
        throw CAppException(__FILE__, __LINE__, "Size Error");

    BYTE abyValue[4] = {0, 0, 0, 0};
    if (m_bModeLoad) {
        if (nEnd > GetSize())
            throw CAppException(__FILE__, __LINE__, "Size Error");
        CopyData(abyValue, m_arrImage.GetData(), 0, nStart, nBits);
        // The bytes are assembled least-significant first, so bit 0 of the field becomes bit 0 of
        // the value.
        UINT nValue = UINT(abyValue[0]) | UINT(abyValue[1]) << 8 | UINT(abyValue[2]) << 16 | UINT(abyValue[3]) << 24;
        if (bSwap)
            nValue = SwabData(nValue, nBits);
        ParamSupport::SetRaw32(vValue, nValue);
    } else {
        Reserve(static_cast<UINT>(nEnd));
        UINT nValue = ParamSupport::GetRaw32(vValue);
        if (bSwap)
            nValue = SwabData(nValue, nBits);
        for (int i = 0; i < 4; ++i)
            abyValue[i] = static_cast<BYTE>(nValue >> (8 * i));
        CopyData(m_arrImage.GetData(), abyValue, nStart, 0, nBits);
    }
}

// Reverses the order of the low nBits/8 bytes. For example, 0x00123456 with 24 bits becomes
// 0x563412. Other bit counts come back unchanged.
UINT CAppDataRecord::SwabData(UINT nValue, UINT nBits) const
{
    if (nBits != 16 && nBits != 24 && nBits != 32)
        return nValue;
    UINT nResult = 0;
    for (UINT i = 0; i < nBits / 8; ++i)
        nResult = (nResult << 8) | ((nValue >> (8 * i)) & 0xFF);
    return nResult;
}

void CAppDataRecord::CopyData(BYTE* pDest, const BYTE* pSrc, UINT nDestBit, UINT nSrcBit, UINT nCount)
{
    if (nCount == 0)
        return;
    // When both offsets are byte-aligned, whole bytes are moved with memmove and only a final
    // partial byte is merged through a mask. For example, 13 bits move 1 byte and then the low 5
    // bits through mask 0x1F, keeping the destination's top 3 bits.
    if ((nDestBit & 7) == 0 && (nSrcBit & 7) == 0) {
        // Both start on a byte: whole bytes, then the bits of a last partial byte.
        const UINT nWhole = nCount / 8;
        std::memmove(pDest + nDestBit / 8, pSrc + nSrcBit / 8, nWhole);
        const UINT nRest = nCount & 7;
        if (nRest != 0) {
            const BYTE byMask = static_cast<BYTE>((1u << nRest) - 1);
            BYTE& rDest = pDest[nDestBit / 8 + nWhole];
            rDest = static_cast<BYTE>((rDest & ~byMask) | (pSrc[nSrcBit / 8 + nWhole] & byMask));
        }
        return;
    }
    // Otherwise bits are copied one at a time, numbered from the least significant bit of each
    // byte. Destination bits outside the range keep their values.
    for (UINT i = 0; i < nCount; ++i) {
        const UINT s = nSrcBit + i;
        const UINT d = nDestBit + i;
        const BYTE byBit = static_cast<BYTE>(1u << (d & 7));
        if (pSrc[s >> 3] & (1u << (s & 7)))
            pDest[d >> 3] |= byBit;
        else
            pDest[d >> 3] &= static_cast<BYTE>(~byBit);
    }
}
