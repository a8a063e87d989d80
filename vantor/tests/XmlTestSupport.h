// A scratch folder for the XML tests, with the XML and schema prefixes pointed
// at it, and the independent checker xmllint.
#pragma once

#include "vantor/AppException.h"
#include "vantor/AppToolsXML.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class XmlFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.IsValid());
        m_dir = m_tmp.Path().string();
        m_strOldPath = CAppToolsXML::GetPath();
        m_strOldSchema = CAppToolsXML::GetSchemaPath();
        CAppToolsXML::SetPath((m_dir + "/").c_str());
        CAppToolsXML::SetSchemaPath((m_dir + "/").c_str());
        Write("EIP-schDescription.xdr", "<Schema name=\"Description\"/>\n");
    }
    void TearDown() override
    {
        CAppToolsXML::SetPath(m_strOldPath);
        CAppToolsXML::SetSchemaPath(m_strOldSchema);
    }

    std::string PathOf(const std::string& name) const { return m_dir + "/" + name; }
    void Write(const std::string& name, const std::string& text) const { CTempDir::WriteText(PathOf(name), text); }
    // An XML file of the folder under its load name (".xml" added).
    void WriteXml(const std::string& name, const std::string& text) const { Write(name + ".xml", text); }
    std::string Read(const std::string& name) const { return CTempDir::ReadText(PathOf(name)); }
    // TRUE when xmllint finds the file well-formed.
    bool XmlLint(const std::string& name) const
    {
        const std::string command = "xmllint --noout '" + PathOf(name) + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }

    CTempDir m_tmp;
    std::string m_dir;
    CString m_strOldPath;
    CString m_strOldSchema;
};

// Runs the statement; a CAppException fails the test with its message.
#define ASSERT_NO_APP_THROW(statement)                                                                 \
    try {                                                                                              \
        statement;                                                                                     \
    } catch (const CAppException& e) {                                                                 \
        FAIL() << "CAppException: " << static_cast<const char*>(e.GetMessage());                     \
    }
