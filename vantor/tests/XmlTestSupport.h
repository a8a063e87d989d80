// A scratch folder for the XML tests, with the XML and schema prefixes pointed
// at it, and the independent checker xmllint.
#pragma once

#include "vantor/AppException.h"
#include "vantor/AppToolsXML.h"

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
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvic-xml-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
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
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string PathOf(const std::string& name) const { return m_dir + "/" + name; }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream out(PathOf(name), std::ios::binary);
        out << text;
    }
    // An XML file of the folder under its load name (".xml" added).
    void WriteXml(const std::string& name, const std::string& text) const { Write(name + ".xml", text); }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // TRUE when xmllint finds the file well-formed.
    bool XmlLint(const std::string& name) const
    {
        const std::string command = "xmllint --noout '" + PathOf(name) + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }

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
