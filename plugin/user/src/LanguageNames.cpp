#include "user/LanguageNames.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"

#include <QFile>
#include <QXmlStreamReader>

#include <vector>

namespace {

// The descriptions whose names a channel's tree takes.
const char* const kFiles[] = {"conf_tcp.xml", "lib_tcp.xml", "net_tcp.xml"};
// A description of ours is far smaller; a larger one is no description.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// The names of the groups and parameters and the enumerations' texts, in document order; empty when
// the file cannot be read whole.
std::vector<CString> NamesInOrder(const CString& strPath)
{
    std::vector<CString> names;
    QFile file(QString::fromUtf8(strPath.GetString()));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return names;
    QXmlStreamReader xml(&file);
    int nCommentDepth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView tag = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (tag == u"Group" || tag == u"Param")
                names.emplace_back(attributes.value(QStringLiteral("Name")).toString().toUtf8().constData());
            else if (tag == u"Array" && attributes.value(QStringLiteral("Name")) == u"Comment")
                ++nCommentDepth;
            else if (tag == u"Element" && nCommentDepth > 0)
                names.emplace_back(attributes.value(QStringLiteral("Value")).toString().toUtf8().constData());
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"Array" && nCommentDepth > 0) {
            --nCommentDepth;
        }
    }
    if (xml.hasError())
        names.clear();
    return names;
}

} // namespace

std::map<CString, CString> ReadLanguageNames(const CString& strFolder, const CString& strOtherFolder)
{
    std::map<CString, CString> names;
    if (strFolder.IsEmpty() || strOtherFolder.IsEmpty() || strFolder == strOtherFolder)
        return names;
    for (const char* pszFile : kFiles) {
        const std::vector<CString> here = NamesInOrder(strFolder + pszFile);
        const std::vector<CString> other = NamesInOrder(strOtherFolder + pszFile);
        // Editions of another layout cannot be paired name for name.
        if (here.empty() || here.size() != other.size())
            continue;
        for (size_t i = 0; i < here.size(); ++i)
            if (!other[i].IsEmpty() && other[i] != here[i])
                names.emplace(other[i], here[i]);
    }
    return names;
}

void TakeLanguageNames(CAppParam* pParam, const std::map<CString, CString>& names)
{
    if (pParam == nullptr || names.empty())
        return;
    if (const auto it = names.find(pParam->GetName(nullptr)); it != names.end())
        pParam->SetName(it->second);
    if (auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pParam)) {
        for (UINT i = 0; i < pEnum->GetCount(); ++i) {
            DWORD dwValue = 0;
            CString strText;
            pEnum->GetEntry(i, dwValue, strText);
            if (const auto it = names.find(strText); it != names.end())
                pEnum->SetEntryText(i, it->second);
        }
    }
    if (auto* pGroup = dynamic_cast<CAppParamGroup*>(pParam)) {
        POSITION pos = pGroup->GetStartPosition();
        while (pos != nullptr)
            TakeLanguageNames(pGroup->GetNextPtr(pos), names);
    }
}
