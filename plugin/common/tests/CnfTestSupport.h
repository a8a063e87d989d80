// Helpers of the configuration-file writer tests: a recording output, scripted
// boxes, the channel's globals pointed at a scratch folder, tree builders and a
// block-file reader.
#pragma once

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "blockfile/AuBf.h"
#include "platform/MessageBox.h"
#include "tarvic/TempDir.h"
#include "vantor/AppException.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/OutputInfoInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Output that keeps every message with its level so tests can compare them exactly; traces are
// dropped.
class CCnfRecordingOutput : public COutputInfoInterface
{
public:
    void WriteMessage(CString strText, int nLevel) override { lines.emplace_back(strText.GetString(), nLevel); }
    void WriteTrace(CString, int, int) override {}
    std::vector<std::pair<std::string, int>> lines;
};

// Runs fn and returns the CAppException's message with a leading "Exception >" removed, or "no
// exception" when fn returns normally. Other exception types pass out to the test.
inline std::string ThrownText(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CAppException& e) {
        const std::string strText = e.GetMessageA().GetString();
        const std::string strPrefix = "Exception >";
        // rfind with a start of 0 matches the prefix only at position 0, so a message containing
        // it elsewhere is returned whole.
        return strText.rfind(strPrefix, 0) == 0 ? strText.substr(strPrefix.size()) : strText;
    }
    return "no exception";
}

// Sets a numeric key. An existing numeric parameter is updated in place; a parameter of another
// kind is removed first, so SetAt gets a free key.
inline CAppParamNumeric* AddNumber(CAppParamGroup* pGroup, const CString& strKey, LONG nValue)
{
    CAppParam* pOld = pGroup->_GetAt(strKey);
    if (auto* pNumber = dynamic_cast<CAppParamNumeric*>(pOld)) {
        pNumber->SetValue(nValue);
        return pNumber;
    }
    if (pOld != nullptr)
        pGroup->RemoveParam(strKey);
    auto* pNumber = pGroup->SetAt(strKey, new CAppParamNumeric());
    pNumber->SetValue(nValue);
    return pNumber;
}

// Replaces whatever sits under strKey with a text value, so a test can reuse a key for a different
// kind.
inline CAppParamValue* AddText(CAppParamGroup* pGroup, const CString& strKey, const CString& strText)
{
    pGroup->RemoveParam(strKey);
    auto* pValue = pGroup->SetAt(strKey, new CAppParamValue());
    pValue->SetValue(strText);
    return pValue;
}

// Replaces whatever sits under strKey with an array holding a copy of data's bytes.
inline CAppParamArray* AddArray(CAppParamGroup* pGroup, const CString& strKey, const Bytes& data)
{
    pGroup->RemoveParam(strKey);
    auto* pArray = pGroup->SetAt(strKey, new CAppParamArray());
    pArray->SetData(data.data(), static_cast<int>(data.size()));
    return pArray;
}

// Adds a child group keyed strKey. The alias, when given, is the resource profile name the writer
// uses to find the group's rule.
inline CAppParamGroup* AddGroup(CAppParamGroup* pParent, const CString& strKey, const CString& strAlias = CString())
{
    auto* pGroup = pParent->SetAt(strKey, new CAppParamGroup(strKey));
    if (!strAlias.IsEmpty())
        pGroup->SetAlias(strAlias);
    return pGroup;
}

// A profile of the resources that names a configuration-file rule.
inline void NameRule(CAppResources& res, const CString& strProfile, const CString& strRule)
{
    // Creates the profile only when it is missing, then replaces its SYS_CONFIG_FILE, so calling
    // NameRule again switches the rule.
    CAppParamGroup* pProfile = nullptr;
    if (!res.GetAt(strProfile, pProfile))
        pProfile = res.CreateProfile(strProfile);
    pProfile->RemoveParam("SYS_CONFIG_FILE");
    pProfile->SetAt("SYS_CONFIG_FILE", new CAppParamValue(strRule));
}

// One block file read back with the block-file library.
struct CnfFileImage
{
    // Set only when the block-file library opened the file; recordCounts and recordSizes then hold
    // one entry per block.
    bool bOpen = false;
    Bytes info;
    Bytes raw;
    std::vector<WORD> recordCounts;
    std::vector<WORD> recordSizes;

    // Reopens the file at strPath for each read and returns an empty array when the open or the
    // read fails. recordSizes.at throws for a block the header lacks.
    Bytes Record(WORD wBlock, WORD wRecord) const
    {
        Bytes data(recordSizes.at(wBlock));
        AUBF_HANDLE h;
        DWORD dwStatus = 0;
        if (!AuBfFileOpen(strPath.c_str(), &h, &dwStatus))
            return {};
        const BOOL bOk = AuBfItemRead(&h, wBlock, wRecord, data.data(), &dwStatus);
        AuBfFileClose(&h, &dwStatus);
        return bOk ? data : Bytes();
    }
    // The item's bytes; an empty array with the status when it has none.
    Bytes Item(WORD wBlock, WORD wItem, DWORD* pdwStatus = nullptr) const
    {
        AUBF_HANDLE h;
        DWORD dwStatus = 0;
        Bytes data;
        if (AuBfFileOpen(strPath.c_str(), &h, &dwStatus)) {
            WORD wSize = 0;
            // Asks for the item's size first and reads only into a buffer of that size. When the
            // size call fails, its status is the one reported.
            if (AuBfItemExSize(&h, wBlock, wItem, &wSize, &dwStatus)) {
                data.resize(wSize);
                AuBfItemExRead(&h, wBlock, wItem, data.data(), &dwStatus);
            }
            // The close uses its own status variable, so it cannot overwrite the status the caller
            // asked for.
            DWORD dwClose = 0;
            AuBfFileClose(&h, &dwClose);
        }
        if (pdwStatus != nullptr)
            *pdwStatus = dwStatus;
        return data;
    }

    std::string strPath;
};

inline CnfFileImage ReadCnfFile(const std::string& strPath)
{
    CnfFileImage image;
    image.strPath = strPath;
    // The raw bytes are read before the open, so size checks work even on a file the library
    // refuses.
    image.raw = CTempDir::Read(strPath);
    AUBF_HANDLE h;
    DWORD dwStatus = 0;
    if (!AuBfFileOpen(strPath.c_str(), &h, &dwStatus))
        return image;
    image.bOpen = true;
    image.info.resize(h.stHeader.wFileInfoSize);
    AuBfFileInfoRead(&h, image.info.data(), &dwStatus);
    for (BYTE b = 0; b < h.stHeader.byBlockCount; ++b) {
        image.recordCounts.push_back(h.astBlock[b].wRecordCount);
        image.recordSizes.push_back(h.astBlock[b].wRecordSize);
    }
    AuBfFileClose(&h, &dwStatus);
    return image;
}

// Returns empty instead of throwing when the range runs past the end, so a short file appears as a
// failed EXPECT.
inline Bytes Slice(const Bytes& data, size_t nOffset, size_t nCount)
{
    if (nOffset + nCount > data.size())
        return {};
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(nOffset),
        data.begin() + static_cast<std::ptrdiff_t>(nOffset + nCount));
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so comparisons do not depend on the order the directory lists its entries.
    std::sort(names.begin(), names.end());
    return names;
}

// Board 1, channel 0, a scratch configuration folder, a recording output and
// boxes that answer OK and are kept.
class CnfGlobalsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid()) << "cannot make a scratch folder";
        ResetGlobals();
        SetCardNumber(1);
        SetChannelNumber(0);
        // The trailing slash lets the writer append file names directly to the folder path.
        SetConfigPath(CString((m_dir.Path().string() + "/").c_str()));
        SetOutputInterface(&m_output);
        // Every box is recorded and answered IDOK. The previous handler is kept so TearDown can
        // restore it.
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT nType) {
            m_boxes.emplace_back(strText.GetString(), nType);
            return IDOK;
        });
        m_res.Init();
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_previousBox);
        SetOutputInterface(nullptr);
        SetConfigPath(CString());
        ResetGlobals();
    }
    std::string File(const std::string& strName) const { return m_dir.File(strName); }

    CTempDir m_dir;
    CCnfRecordingOutput m_output;
    std::vector<std::pair<std::string, UINT>> m_boxes;
    MessageBoxHandler m_previousBox;
    CAppResources m_res;
};
