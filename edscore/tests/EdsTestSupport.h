// Shared pieces of the EDS tests: the installed device library tree loaded from
// data/xml, a recording output interface, scripted message boxes, and the
// statements of a text as the tokenizer cuts them.
#pragma once

#include "edscore/AnalyzeEDS.h"
#include "edscore/EdsServices.h"
#include "edscore/EdsTokenizer.h"

#include "platform/MessageBox.h"
#include "vantor/AppException.h"
#include "vantor/AppLog.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"
#include "vantor/OutputInfoInterface.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

inline std::string DataDir()
{
    return std::string(TARVIC_SOURCE_DIR) + "/data";
}

inline std::string FixtureDir()
{
    return std::string(TARVIC_SOURCE_DIR) + "/edscore/tests/fixtures";
}

// The device library tree of data/xml/lib_tcp.xml; null (with a test failure) when it cannot be read.
inline std::unique_ptr<CAppParamGroup> LoadLibraryTree()
{
    const CString strOldPath = CAppToolsXML::GetPath();
    const CString strOldSchema = CAppToolsXML::GetSchemaPath();
    const std::string dir = DataDir() + "/xml/";
    CAppToolsXML::SetPath(dir.c_str());
    CAppToolsXML::SetSchemaPath(dir.c_str());
    std::unique_ptr<CAppParamGroup> pRoot;
    try {
        pRoot.reset(CAppStreamXML::Load("lib_tcp", nullptr, "SYS_ROOT"));
    } catch (const CAppException& e) {
        ADD_FAILURE() << "lib_tcp.xml: " << static_cast<const char*>(e.GetMessage());
    }
    CAppToolsXML::SetPath(strOldPath);
    CAppToolsXML::SetSchemaPath(strOldSchema);
    if (pRoot == nullptr)
        ADD_FAILURE() << "the device library tree cannot be loaded from " << dir << "lib_tcp.xml";
    return pRoot;
}

class CRecordingOutput : public COutputInfoInterface
{
public:
    void WriteMessage(CString strText, int nLevel) override { m_messages.emplace_back(strText.str(), nLevel); }
    void WriteTrace(CString, int, int) override {}

    std::vector<std::pair<std::string, int>> m_messages;
};

// The library tree, the services pointing at it, recorded messages and boxes;
// everything is put back afterwards.
class EdsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pLibrary = LoadLibraryTree();
        ASSERT_NE(m_pLibrary, nullptr);
        ASSERT_TRUE(m_tmp.IsValid()) << "no scratch folder";
        ST_EDS_SERVICES services;
        services.pLibraryRoot = m_pLibrary.get();
        services.pOutput = &m_output;
        services.strEdsLibraryPath = (DataDir() + "/eds/").c_str();
        SetEdsServices(services);
        CAppLog::SetPtr(&m_output);
        m_oldHandler = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_boxes.push_back(strText.str());
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_oldHandler);
        SetEdsServices(ST_EDS_SERVICES());
        CAppLog::SetPtr(nullptr);
        CAppLog::SetFileName("");
        CAppLog::SetParentName("");
    }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = m_tmp.File(name);
        CTempDir::WriteText(path, text);
        return path;
    }

    std::unique_ptr<CAppParamGroup> m_pLibrary;
    CRecordingOutput m_output;
    std::vector<std::string> m_boxes;
    MessageBoxHandler m_oldHandler;
    CTempDir m_tmp;
};

// What every accepted EDS needs: an EtherNet/IP class and the required [File]
// and [Device] keys. Tests of other statements put it after their own (a key
// they already gave keeps their value).
inline const std::string& ValidIdentity()
{
    static const std::string s_text = "\n[File]\nDescText = \"t\";\nCreateDate = 01-15-2026;\n"
                                      "CreateTime = 09:00:00;\nRevision = 1.0;\n"
                                      "[Device]\nVendCode = 1;\nVendName = \"v\";\nProdType = 12;\n"
                                      "ProdTypeStr = \"t\";\nProdCode = 1;\nMajRev = 1;\nMinRev = 1;\n"
                                      "ProdName = \"p\";\n[Device Classification]\nClass1 = EtherNetIP;\n";
    return s_text;
}

struct ST_STATEMENT
{
    int nLine;
    std::vector<std::string> args;
};

// The statements of a text, as the analyser receives them.
inline std::vector<ST_STATEMENT> Statements(const std::string& text, CEdsTokenizer::EN_READ* pLast = nullptr)
{
    CEdsTokenizer tokenizer;
    tokenizer.OpenMemory(text.data(), text.size());
    std::vector<ST_STATEMENT> statements;
    CStringArray args;
    for (int i = 0; i < 100000; ++i) {
        const CEdsTokenizer::EN_READ nRead = tokenizer.GetArg(args, 1);
        if (nRead == CEdsTokenizer::EN_READ_BAD_BYTE || nRead == CEdsTokenizer::EN_READ_FAILED) {
            if (pLast != nullptr)
                *pLast = nRead;
            break;
        }
        if (!args.IsEmpty()) {
            ST_STATEMENT s{tokenizer.GetLine(), {}};
            for (const CString& a : args)
                s.args.push_back(a.str());
            statements.push_back(s);
        }
        if (nRead == CEdsTokenizer::EN_READ_LAST) {
            if (pLast != nullptr)
                *pLast = nRead;
            break;
        }
    }
    return statements;
}
