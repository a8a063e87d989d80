// Helpers of the profile, rule and parameter-kind tests: initialised resources
// with calls that add profile entries, a loading record and failure capture.
#pragma once

#include "vantor/AppDebug.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppRecord.h"
#include "vantor/AppResources.h"
#include "RecordingOutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

inline std::string ThrownText(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CAppException& e) {
        return static_cast<const char*>(e.GetMessageA());
    }
    return "no exception";
}

// The texts the host's output received.
inline std::vector<std::string> Messages(const CRecordingOutput& output)
{
    std::vector<std::string> texts;
    for (const auto& message : output.m_messages)
        texts.push_back(message.first);
    return texts;
}

// TRUE when the debug log holds a line with that text.
inline bool DebugLogHas(const std::string& strText)
{
    CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
    for (INT_PTR i = 0; i < pLogger->GetCount(); ++i) {
        if (std::string(static_cast<const char*>(pLogger->GetMessageAt(i))).find(strText) != std::string::npos)
            return true;
    }
    return false;
}

// Save mode records the member names; load mode fills the members it holds
// (numbers and texts, as text) and leaves the others as they are.
class FieldRecord : public CAppRecord
{
public:
    explicit FieldRecord(BOOL bLoad) : m_bLoad(bLoad) {}
    BOOL IsModeLoad() override { return m_bLoad; }

    std::vector<std::string> m_names;
    std::map<std::string, std::vector<std::string>> m_fields;

protected:
    BOOL GetField() override
    {
        const std::string strName = static_cast<const char*>(GetName());
        if (!m_bLoad)
            m_names.push_back(strName);
        return m_bLoad ? m_fields.count(strName) != 0 : TRUE;
    }
    UINT GetCount() override { return static_cast<UINT>(m_fields[static_cast<const char*>(GetName())].size()); }
    void Serialize(void* pData, UINT nIndex) override
    {
        if (!m_bLoad)
            return;
        const std::string& s = m_fields[static_cast<const char*>(GetName())].at(nIndex);
        switch (GetType()) {
        case 0x13:
        case 0x2013: *static_cast<UINT*>(pData) = static_cast<UINT>(std::stoul(s)); break;
        case 0x800:
        case 0x2800: *static_cast<CString*>(pData) = s.c_str(); break;
        case 0x0C: *static_cast<CAppVariant*>(pData) = CString(s.c_str()); break;
        case 0x804: *static_cast<CAppTools::Type*>(pData) = static_cast<UINT>(std::stoul(s)); break;
        case 0x801: *static_cast<CAppTools::Flags*>(pData) = static_cast<DWORD>(std::stoul(s)); break;
        default: ADD_FAILURE() << "type " << GetType();
        }
    }

private:
    BOOL m_bLoad;
};

inline void Load(CAppParam& param, std::map<std::string, std::vector<std::string>> fields)
{
    FieldRecord record(TRUE);
    record.m_fields = std::move(fields);
    param.Serialize(&record);
}

class ResourcesFixture : public ::testing::Test
{
protected:
    void SetUp() override { m_res.Init(); }

    CAppParamGroup* Profile(const char* pszKey)
    {
        CAppParamGroup* pProfile = nullptr;
        m_res.GetAt(pszKey, pProfile);
        return pProfile;
    }
    // A constant entry: a value parameter whose stored name is the text.
    CAppParamValue* AddConst(CAppParamGroup* pProfile, const char* pszKey, const char* pszText)
    {
        return pProfile->SetAt(pszKey, new CAppParamValue(pszText));
    }
    CAppParamValue* AddConst(const char* pszProfile, const char* pszKey, const char* pszText)
    {
        return AddConst(Profile(pszProfile), pszKey, pszText);
    }
    CAppParamListKey* AddList(CAppParamGroup* pProfile, const char* pszKey, std::initializer_list<const char*> keys)
    {
        auto* pList = pProfile->SetAt(pszKey, new CAppParamListKey());
        for (const char* psz : keys)
            pList->InsertAfter(psz, nullptr);
        return pList;
    }

    CAppResources m_res;
};
