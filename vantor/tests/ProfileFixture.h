// Shared pieces of the profile, rule and parameter-kind tests: initialised
// resources with helpers that add profile entries, and failure capture.
#pragma once

#include "vantor/AppDebug.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "RecordingOutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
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
