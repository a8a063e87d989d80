// What the online tests share: the link fixture with a channel whose module
// address and FTP folder are set, a fake device behind the driver's
// send/receive (a reply per request, every request kept), and the namespace
// helpers for the tests that start the driver.
#pragma once

#include "LinkTestSupport.h"
#include "NetLab.h"

#include "user/DriverAccess.h"

#include "vantor/AppParamAddress.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Bytes from a hexadecimal text ("20 01 24 01").
inline Bytes Hex(const std::string& str)
{
    Bytes v;
    std::string s;
    for (char c : str)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            s += c;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        v.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return v;
}

inline void PutAddress(CAppParamGroup* pGroup, const char* pszKey, std::initializer_list<BYTE> bytes)
{
    auto* pAddress = new CAppParamAddress(pszKey);
    pAddress->SetPartNumber(static_cast<int>(bytes.size()));
    pAddress->SetSeparator(".");
    pAddress->SetData(bytes.begin(), static_cast<int>(bytes.size()));
    pGroup->SetAt(pszKey, pAddress);
}

// The device behind DynDevice_SendReceive and EIP_EMSendReceive: each request
// is kept, each gets the next reply of the script (the last one again when
// the script is used up); a status instead of a reply when one is set.
class CFakeDevice
{
public:
    CFakeDevice()
    {
        m_previous = SetDriverSendReceive([this](BYTE, DWORD, WORD wLength, const BYTE* pbyRequest, WORD* pwReply,
                                                 BYTE* pbyReply, DWORD* pdwStatus, DWORD*) -> DWORD {
            return Answer(Bytes(pbyRequest, pbyRequest + wLength), pwReply, pbyReply, pdwStatus);
        });
        m_previousEm = SetDriverEmSendReceive([this](DWORD, DWORD, BYTE* pbyRequest, WORD* pwLength, BYTE* pbyReply,
                                                     DWORD* pdwStatus, DWORD*) -> DWORD {
            return Answer(Bytes(pbyRequest, pbyRequest + *pwLength), pwLength, pbyReply, pdwStatus);
        });
    }
    ~CFakeDevice()
    {
        SetDriverSendReceive(m_previous);
        SetDriverEmSendReceive(m_previousEm);
    }
    std::vector<Bytes> m_requests;
    std::vector<Bytes> m_replies{Hex("81 00 00 00")};
    DWORD m_dwStatus = 0;

private:
    DWORD Answer(const Bytes& request, WORD* pwReply, BYTE* pbyReply, DWORD* pdwStatus)
    {
        m_requests.push_back(request);
        if (m_dwStatus != 0) {
            *pdwStatus = m_dwStatus;
            return 0;
        }
        const Bytes& reply = m_replies[std::min(m_requests.size(), m_replies.size()) - 1];
        std::memcpy(pbyReply, reply.data(), std::min<size_t>(reply.size(), 511));
        *pwReply = static_cast<WORD>(std::min<size_t>(reply.size(), 511));
        *pdwStatus = 0;
        return 1;
    }
    DriverSendReceive m_previous;
    DriverEmSendReceive m_previousEm;
};

class COnlineTest : public CLinkTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Moves the test into a network namespace of its own (fails the test when it cannot).
    bool Isolate();
    // A channel whose module is at the address (FTP folder "conf" unless empty).
    void OpenChannel(std::initializer_list<BYTE> address, const char* pszFtpPath = "conf");
    size_t Count(const std::string& strText) const;
    bool Logged(const std::string& strText, int nLevel) const { return m_output.Has(strText, nLevel); }

    CTreeHost m_config;
    std::string m_strFtpPath;
    // More entries for every new resources (rules named in profiles ...).
    std::function<void(CAppResources*)> m_fill;
};
