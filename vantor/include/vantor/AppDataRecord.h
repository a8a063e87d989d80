// CAppDataRecord: the fixed bit image of a parameter tree's values, as a
// device or the dump editor sees them. Values are packed one after another
// with no padding; bit 0 of a value lands at the current bit position.
#pragma once

#include "vantor/AppDynamic.h"
#include "vantor/AppVariant.h"

class CAppResources;

class TARVIC_EXPORT CAppDataRecord : public CObject
{
    DECLARE_DYNCREATE(CAppDataRecord)

public:
    explicit CAppDataRecord(int bModeLoad = TRUE);
    ~CAppDataRecord() override;

    // Sets the mode and rewinds to bit 0; the image is kept.
    void SetModeLoad(int bModeLoad);
    int IsModeLoad() const { return m_bModeLoad; }

    // Advances the position without touching the image (parameters kept out
    // of the image still hold their place).
    void Shift(UINT nBits) { m_nPosition += nBits; }
    UINT GetPosition() const { return m_nPosition; }

    UINT GetSize() const;
    void GetData(BYTE* pData, UINT nCapacity) const;
    void SetData(const BYTE* pData, UINT nSize);
    void GetData(CByteArray& arrData) const;
    void SetData(const CByteArray& arrData);

    // Places (save) or takes (load) nBits of a byte array; the byte-order
    // flag does not apply to arrays.
    void Do(CByteArray& arrValue, UINT nBits, int bSwap);
    // Places or takes a scalar of at most 32 bits.
    void Do(CAppVariant& vValue, UINT nBits, int bSwap);

    // Reverses the nBits / 8 low bytes of a 16, 24 or 32-bit value.
    UINT SwabData(UINT nValue, UINT nBits) const;

    // Copies nCount bits from pSrc at bit nSrcBit to pDest at bit nDestBit;
    // every other bit of the destination keeps its value.
    static void CopyData(BYTE* pDest, const BYTE* pSrc, UINT nDestBit, UINT nSrcBit, UINT nCount);

    DECLARE_REGISTER_CLASS()

private:
    // Grows the image (zero-filled) so that it holds nEndByte bytes.
    void Reserve(UINT nEndByte);

    CByteArray m_arrImage;
    UINT m_nPosition = 0;
    int m_bModeLoad = TRUE;
};
