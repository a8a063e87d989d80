// What the online parameter page sends and reads for one EDS parameter: the
// request path built from its CIP path text, the request data of a write, and
// the value a read reply carries. Replies are read only inside what arrived.
#pragma once

#include "vantor/AppVariant.h"

#include "platform/Collections.h"
#include "platform/String.h"

// The request data of a Set_Attribute_Single holds at most this many bytes.
inline constexpr int PARAM_REQUEST_DATA_MAX = 500;

// The path bytes from a text of two-digit hexadecimal bytes: the class,
// instance and attribute segments rebuilt (16-bit values padded), or the
// parsed bytes unchanged when the three are not there in that order. Returns
// the path size in 16-bit words.
BYTE BuildRequestPath(const CString& strPath, CByteArray& arrPath);

enum EN_PARAM_ENCODE { EN_ENCODE_OK, EN_ENCODE_UNSUPPORTED, EN_ENCODE_TOO_LONG };
// The request data of a write: a path's bytes (pBytes), a text as its 16-bit
// length and characters, a number as its low-order dwSize bytes (little-endian),
// a VT_R4 as a single. Data over PARAM_REQUEST_DATA_MAX bytes are refused.
EN_PARAM_ENCODE EncodeParamData(DWORD dwType, DWORD dwSize, const CAppVariant& vValue, const CByteArray* pBytes,
                                CByteArray& arrData);
// The value of a numeric or enumeration reply typed as dwType; FALSE for a
// type the page does not read.
BOOL DecodeNumericReply(DWORD dwType, const BYTE* pReply, int nLength, CAppVariant& vValue);
// A string reply: a 16-bit length L and the characters; FALSE (text empty)
// when L is 530 or more or above dwMaxSize.
BOOL DecodeStringReply(const BYTE* pReply, int nLength, DWORD dwMaxSize, CString& strText);
