/*
 * Builds a two-language text tree from the English and French editions of conf_tcp.xml and
 * lib_tcp.xml, then walks a channel's parameter tree and rewrites each row's name, help, unit and
 * choice texts in the requested language. ReadTemplateTexts parses each edition with ReadEdition
 * into an ST_EDITION_NODE tree keyed by upper-cased key, and Pair joins the two editions wherever
 * both hold the same key path. TakeLanguageNames then runs CLanguageWalk, which finds each row's
 * texts by key path, or in the user string table for analyser rows. Translated changes a text only
 * when it equals one edition's text, so other texts stay. The walk holds the tree by reference, so
 * the tree must outlive it.
 */
#include "user/LanguageNames.h"

#include "edscore/ConnectionRowTexts.h"
#include "edscore/EdsKeys.h"
#include "edscore/UserResource.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"

#include "platform/Format.h"

#include <QFile>
#include <QXmlStreamReader>

#include <vector>

namespace {

// The descriptions whose templates a channel's tree is made from.
const char* const kFiles[] = {"conf_tcp.xml", "lib_tcp.xml"};
// A description of ours is far smaller; a larger one is no description.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// A template as one edition gives it.
struct ST_EDITION_NODE
{
    // Name, help and unit come in this edition's language, since EditionText prefers the "_fr"
    // attribute in the French edition.
    CString strName;
    CString strHelp;
    CString strUnit;
    // values holds the Value array's elements unlocalised, so both editions can be compared and
    // parsed as numbers; comments holds the Comment array's elements in this edition's language,
    // matched to values by position.
    std::vector<CString> values;
    std::vector<CString> comments;
    // Keyed by the upper-cased Key, or by "@" plus Profile for a Resources element.
    std::map<std::string, ST_EDITION_NODE> members;
};

// Both the map keys and every lookup pass through this, which makes all key matching
// case-insensitive.
std::string Upper(CString strKey)
{
    strKey.MakeUpper();
    return strKey.GetString();
}

// Converts Qt's UTF-16 view to a UTF-8 CString.
CString Text(const QStringView text) { return CString(text.toString().toUtf8().constData()); }

// In the French edition a text's "_fr" variant stands for it, as the reader takes it.
CString EditionText(const QXmlStreamAttributes& attributes, const QString& strName, BOOL bFrench)
{
    // The English edition, and any French text without an "_fr" variant, fall back to the plain
    // attribute.
    if (bFrench && attributes.hasAttribute(strName + QStringLiteral("_fr")))
        return Text(attributes.value(strName + QStringLiteral("_fr")));
    return Text(attributes.value(strName));
}

// The file's templates by key path; FALSE when it cannot be read whole.
BOOL ReadEdition(const CString& strPath, BOOL bFrench, ST_EDITION_NODE& root)
{
    QFile file(QString::fromUtf8(strPath.GetString()));
    // A missing, unreadable or oversized file fails the whole edition, so ReadTemplateTexts pairs
    // nothing for that file.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return FALSE;
    QXmlStreamReader xml(&file);
    // The open Resources, Group and Param elements; null for one without a key, whose members are none.
    std::vector<ST_EDITION_NODE*> open;
    // Tracks the open Array; an Element outside a Value or Comment array is ignored, and closing
    // any Array resets this.
    enum { EN_ARRAY_NONE, EN_ARRAY_VALUES, EN_ARRAY_COMMENTS } enArray = EN_ARRAY_NONE;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView tag = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            // pParent is null under a keyless or duplicate element, so nothing below such an
            // element is kept.
            ST_EDITION_NODE* pParent = open.empty() ? &root : open.back();
            if (tag == u"Resources" || tag == u"Group" || tag == u"Param") {
                // A Resources element with Profile SYS_CONST is keyed "@SYS_CONST", the name Path
                // later looks up; one without a Profile gives a bare "@" and is dropped.
                const CString strKey = tag == u"Resources"
                                           ? "@" + Text(attributes.value(QStringLiteral("Profile")))
                                           : Text(attributes.value(QStringLiteral("Key")));
                ST_EDITION_NODE* pNode = nullptr;
                if (pParent != nullptr && !strKey.IsEmpty() && strKey != "@") {
                    // The first of two members with one key is the one a lookup finds.
                    const auto [it, bNew] = pParent->members.try_emplace(Upper(strKey));
                    // A duplicate leaves pNode null, so neither its texts nor its subtree
                    // overwrite the first one's.
                    if (bNew) {
                        pNode = &it->second;
                        pNode->strName = EditionText(attributes, QStringLiteral("Name"), bFrench);
                        pNode->strHelp = EditionText(attributes, QStringLiteral("Help"), bFrench);
                    }
                }
                // Pushed even when null so that the matching EndElement pops the right entry.
                open.push_back(pNode);
            } else if (tag == u"Property" && !open.empty() && open.back() != nullptr &&
                       attributes.value(QStringLiteral("Name")) == u"Unit") {
                // A Unit Property sets the innermost open node's unit; a later one overwrites an
                // earlier one.
                open.back()->strUnit = EditionText(attributes, QStringLiteral("Value"), bFrench);
            } else if (tag == u"Array" && !open.empty() && open.back() != nullptr) {
                const QStringView name = attributes.value(QStringLiteral("Name"));
                // Any other Array name clears the mode, so its Elements are skipped.
                enArray = name == u"Value" ? EN_ARRAY_VALUES : name == u"Comment" ? EN_ARRAY_COMMENTS : EN_ARRAY_NONE;
            } else if (tag == u"Element" && enArray != EN_ARRAY_NONE && !open.empty() && open.back() != nullptr) {
                if (enArray == EN_ARRAY_VALUES)
                    open.back()->values.push_back(Text(attributes.value(QStringLiteral("Value"))));
                else
                    open.back()->comments.push_back(EditionText(attributes, QStringLiteral("Value"), bFrench));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView tag = xml.name();
            if ((tag == u"Resources" || tag == u"Group" || tag == u"Param") && !open.empty())
                open.pop_back();
            else if (tag == u"Array")
                enArray = EN_ARRAY_NONE;
        }
    }
    // A parse error anywhere fails the edition, even though the nodes read so far remain in root.
    return xml.hasError() ? FALSE : TRUE;
}

// The two editions of one template, member by member where both have it.
void Pair(const ST_EDITION_NODE& english, const ST_EDITION_NODE& french, ST_TEMPLATE_TEXTS& texts)
{
    // Name, help and unit are paired as they are, even where one edition's text is empty;
    // Translated later ignores a pair with an empty side.
    texts.astrName[LANGUAGE_ENGLISH] = english.strName;
    texts.astrName[LANGUAGE_FRENCH] = french.strName;
    texts.astrHelp[LANGUAGE_ENGLISH] = english.strHelp;
    texts.astrHelp[LANGUAGE_FRENCH] = french.strHelp;
    texts.astrUnit[LANGUAGE_ENGLISH] = english.strUnit;
    texts.astrUnit[LANGUAGE_FRENCH] = french.strUnit;
    // A choice's texts go with its values, in their order; values that are no number have no text.
    if (english.values == french.values)
        for (size_t i = 0; i < english.values.size() && i < english.comments.size() && i < french.comments.size();
             ++i) {
            bool bNumber = false;
            // Base 0 accepts decimal, 0x-prefixed hex or leading-zero octal, so "0x10" and "16"
            // both give entry 16.
            const ulong nValue = QString::fromUtf8(english.values[i].GetString()).toULong(&bNumber, 0);
            // ulong may be wider than a DWORD, so larger values are skipped; try_emplace keeps the
            // first text for a value listed twice.
            if (bNumber && nValue <= 0xFFFFFFFFul)
                texts.entries.try_emplace(static_cast<DWORD>(nValue), english.comments[i], french.comments[i]);
        }
    // Recursion follows only keys that both editions share; a member one edition lacks gets no
    // texts.
    for (const auto& [key, member] : english.members)
        if (const auto it = french.members.find(key); it != french.members.end())
            Pair(member, it->second, texts.members[key]);
}

// A null parent or unknown key gives null, so chained lookups need no checks between steps.
const ST_TEMPLATE_TEXTS* Member(const ST_TEMPLATE_TEXTS* pTexts, const CString& strKey)
{
    if (pTexts == nullptr)
        return nullptr;
    const auto it = pTexts->members.find(Upper(strKey));
    return it != pTexts->members.end() ? &it->second : nullptr;
}

// For {"conf_tcp.xml", "SYS_ROOT"} this finds CONF_TCP.XML, then SYS_ROOT below it; any missing
// step makes the result null.
const ST_TEMPLATE_TEXTS* Path(const ST_TEMPLATE_TEXTS& texts, std::initializer_list<const char*> keys)
{
    const ST_TEMPLATE_TEXTS* pTexts = &texts;
    for (const char* pszKey : keys)
        pTexts = Member(pTexts, pszKey);
    return pTexts;
}

// This language's text when the held one is the template's in either edition (both editions have one).
BOOL Translated(const CString& strHeld, const CString& strEnglish, const CString& strFrench, EN_LANGUAGE enLanguage,
                CString& strText)
{
    // Both editions must have a text, and the held text must be one of them; a row whose text
    // matches neither stays as it is.
    if (strEnglish.IsEmpty() || strFrench.IsEmpty() || (strHeld != strEnglish && strHeld != strFrench))
        return FALSE;
    strText = enLanguage == LANGUAGE_FRENCH ? strFrench : strEnglish;
    // TRUE only when the text would change, so a row already in the target language is not set
    // again.
    return strText != strHeld ? TRUE : FALSE;
}

// Rewrites one channel's rows in place.
class CLanguageWalk
{
public:
    CLanguageWalk(const ST_TEMPLATE_TEXTS& texts, EN_LANGUAGE enLanguage) : m_texts(texts), m_enLanguage(enLanguage) {}

    void Channel(CAppParamGroup* pRoot)
    {
        // The root's rows come from conf_tcp.xml's SYS_ROOT; then only member groups with the
        // EtherNet/IP equipment alias are walked as devices against lib_tcp.xml's ETHERNETIP_EDS.
        Take(pRoot, Path(m_texts, {"conf_tcp.xml", "SYS_ROOT"}), TRUE);
        for (POSITION pos = pRoot->GetStartPosition(); pos != nullptr;)
            if (CAppParamGroup* pDevice = GroupOf(pRoot->GetNextPtr(pos));
                pDevice != nullptr && pDevice->GetAlias() == ALIAS_EQUIPMENT_PROFILE_EIP)
                Device(pDevice, Path(m_texts, {"lib_tcp.xml", "SYS_ROOT", "ETHERNETIP_EDS"}));
    }

private:
    // Null for a null param, and wherever GetGroup gives none, which callers treat as a leaf row.
    static CAppParamGroup* GroupOf(CAppParam* pParam) { return pParam != nullptr ? pParam->GetGroup() : nullptr; }

    // A device or a rack module: its own rows, then what the channel's and the library's resources add
    // to it, then the sections and keywords of its EDS file; its name is its own.
    void Device(CAppParamGroup* pNode, const ST_TEMPLATE_TEXTS* pOwn)
    {
        // For each member, the first match wins in this order: the connection, data-group and rack
        // groups, then the device's own template, the channel's @SYS_CONST, the library's
        // @SYS_CONST, and last the EDS keyword list.
        const ST_TEMPLATE_TEXTS* pResources = Path(m_texts, {"conf_tcp.xml", "@SYS_CONST"});
        const ST_TEMPLATE_TEXTS* pLibrary = Path(m_texts, {"lib_tcp.xml", "@SYS_CONST"});
        const ST_TEMPLATE_TEXTS* pKeywords = Path(m_texts, {"lib_tcp.xml", "SYS_ROOT", "KEY_EDS_LIST_FULL"});
        for (POSITION pos = pNode->GetStartPosition(); pos != nullptr;) {
            CAppParam* pMember = pNode->GetNextPtr(pos);
            if (pMember == nullptr)
                continue;
            const CString strKey = pMember->GetKey();
            if (strKey.CompareNoCase(KEY_DISPLAYGRP_CONN) == 0) {
                Connections(GroupOf(pMember));
            } else if (strKey.CompareNoCase(KEY_DISPLAY_GROUPS) == 0) {
                DataGroups(GroupOf(pMember));
            } else if (Upper(strKey).rfind("GRP_CHASSISMODULE", 0) == 0) {
                Rack(GroupOf(pMember));
            } else if (const ST_TEMPLATE_TEXTS* pTexts = Member(pOwn, strKey)) {
                Take(pMember, pTexts, TRUE);
            } else if (const ST_TEMPLATE_TEXTS* pAdded = Member(pResources, strKey)) {
                Take(pMember, pAdded, TRUE);
            } else if (const ST_TEMPLATE_TEXTS* pRead = Member(pLibrary, strKey)) {
                // What its online pages read into it (identity, port objects).
                Take(pMember, pRead, TRUE);
            } else if (const ST_TEMPLATE_TEXTS* pSection = Member(pKeywords, strKey)) {
                // A section and its keywords are named from the one list.
                TakeOwn(pMember, *pSection);
                // Only the section's direct members are named from the keyword list; deeper rows
                // are left as they are.
                if (CAppParamGroup* pGroup = GroupOf(pMember))
                    for (POSITION p = pGroup->GetStartPosition(); p != nullptr;)
                        if (CAppParam* pEntry = pGroup->GetNextPtr(p))
                            if (const ST_TEMPLATE_TEXTS* pKeyword = Member(pKeywords, pEntry->GetKey()))
                                TakeOwn(pEntry, *pKeyword);
            }
        }
    }

    // The rack's modules; the rack and each module keep the names their EDS files give them.
    void Rack(CAppParamGroup* pRack)
    {
        if (pRack == nullptr)
            return;
        const ST_TEMPLATE_TEXTS* pModule = Path(m_texts, {"lib_tcp.xml", "@SYS_CONST", "GRP_MODULE"});
        // The rack's own rows (its EDS file, its catalog number) are a device's.
        const ST_TEMPLATE_TEXTS* pDevice = Path(m_texts, {"lib_tcp.xml", "SYS_ROOT", "ETHERNETIP_EDS"});
        // Module groups are recognised by alias rather than key and walked as devices; leaf rows
        // take the device template's texts without recursion; other groups are skipped.
        for (POSITION pos = pRack->GetStartPosition(); pos != nullptr;) {
            CAppParam* pMember = pRack->GetNextPtr(pos);
            if (CAppParamGroup* pGroup = GroupOf(pMember); pGroup != nullptr && pGroup->GetAlias() == "GRP_MODULE")
                Device(pGroup, pModule);
            else if (pMember != nullptr && GroupOf(pMember) == nullptr)
                if (const ST_TEMPLATE_TEXTS* pTexts = Member(pDevice, pMember->GetKey()))
                    TakeOwn(pMember, *pTexts);
        }
    }

    // Each configured connection: the name is the EDS connection's; its rows are the template's, the
    // decoded record's and the analyser's.
    void Connections(CAppParamGroup* pDisplay)
    {
        if (pDisplay == nullptr)
            return;
        const ST_TEMPLATE_TEXTS* pTemplate = Path(m_texts, {"conf_tcp.xml", "@SYS_CONST", "CONN_TEMP"});
        const ST_TEMPLATE_TEXTS* pResources = Path(m_texts, {"conf_tcp.xml", "@SYS_CONST"});
        for (POSITION pos = pDisplay->GetStartPosition(); pos != nullptr;) {
            // Members that are not groups give null and are passed over.
            CAppParamGroup* pConnection = GroupOf(pDisplay->GetNextPtr(PATTERN_DISPLAY_CONN, pos));
            if (pConnection == nullptr)
                continue;
            for (POSITION p = pConnection->GetStartPosition(); p != nullptr;) {
                CAppParam* pRow = pConnection->GetNextPtr(p);
                if (pRow == nullptr)
                    continue;
                const CString strKey = pRow->GetKey();
                // A row that CONN_TEMP names takes its texts; EXP_CONN_PROPERTIES takes
                // @SYS_CONST's; any other row goes to AnalyserRow, which leaves keys it has no ids
                // for unchanged.
                if (const ST_TEMPLATE_TEXTS* pTexts = Member(pTemplate, strKey))
                    Take(pRow, pTexts, TRUE);
                else if (strKey.CompareNoCase("EXP_CONN_PROPERTIES") == 0)
                    Take(pRow, Member(pResources, strKey), TRUE);
                else
                    AnalyserRow(pRow);
            }
        }
    }

    // An advanced generic device's data groups, named as the connection's data rows.
    void DataGroups(CAppParamGroup* pGroups)
    {
        if (pGroups == nullptr)
            return;
        const ST_TEMPLATE_TEXTS* pTemplate = Path(m_texts, {"conf_tcp.xml", "@SYS_CONST", "CONN_TEMP"});
        // Each data group takes the texts of its matching connection-template row, e.g. the input
        // group those of KEY_GEN_INPUT.
        static const struct
        {
            const char* pszKey;
            const char* pszRow;
        } kGroups[] = {{KEY_INPUT_GROUP, KEY_GEN_INPUT}, {KEY_OUTPUT_GROUP, KEY_GEN_OUTPUT},
                       {KEY_CONFIG_GROUP, KEY_GEN_CONFIGURATION}};
        // Only the group row itself is renamed; its members are not walked.
        for (const auto& group : kGroups)
            if (const ST_TEMPLATE_TEXTS* pRow = Member(pTemplate, group.pszRow))
                if (CAppParam* pParam = pGroups->_GetAt(group.pszKey))
                    TakeOwn(pParam, *pRow);
    }

    // Changes only this param's name, help, unit (numeric rows) and choice texts (single-choice
    // rows), without descending into its members.
    void TakeOwn(CAppParam* pParam, const ST_TEMPLATE_TEXTS& texts)
    {
        CString strText;
        if (Translated(pParam->GetName(nullptr), texts.astrName[LANGUAGE_ENGLISH], texts.astrName[LANGUAGE_FRENCH],
                       m_enLanguage, strText))
            pParam->SetName(strText);
        if (Translated(pParam->GetHelp(), texts.astrHelp[LANGUAGE_ENGLISH], texts.astrHelp[LANGUAGE_FRENCH],
                       m_enLanguage, strText))
            pParam->SetHelp(strText);
        if (auto* pNumeric = dynamic_cast<CAppParamNumeric*>(pParam);
            pNumeric != nullptr && Translated(pNumeric->GetUnit(nullptr), texts.astrUnit[LANGUAGE_ENGLISH],
                                              texts.astrUnit[LANGUAGE_FRENCH], m_enLanguage, strText))
            pNumeric->SetUnit(strText);
        // Choices are matched by value, not position, so reordered or extra choices still get the
        // right text or none.
        if (auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pParam))
            for (UINT i = 0; i < pEnum->GetCount(); ++i) {
                DWORD dwValue = 0;
                CString strHeld;
                pEnum->GetEntry(i, dwValue, strHeld);
                const auto it = texts.entries.find(dwValue);
                if (it != texts.entries.end() &&
                    Translated(strHeld, it->second.first, it->second.second, m_enLanguage, strText))
                    pEnum->SetEntryText(i, strText);
            }
    }

    // The row and, member by member, what its template holds.
    void Take(CAppParam* pParam, const ST_TEMPLATE_TEXTS* pTexts, BOOL bOwnName)
    {
        if (pParam == nullptr || pTexts == nullptr)
            return;
        if (bOwnName)
            TakeOwn(pParam, *pTexts);
        // A member the template lacks gets null, which the check above stops at, so its whole
        // subtree is left as it is.
        if (CAppParamGroup* pGroup = GroupOf(pParam))
            for (POSITION pos = pGroup->GetStartPosition(); pos != nullptr;)
                if (CAppParam* pMember = pGroup->GetNextPtr(pos))
                    Take(pMember, Member(pTexts, pMember->GetKey()), TRUE);
    }

    // A row the analyser adds with its own texts: name, help (with the EDS default size it may end
    // with), unit and choices.
    void AnalyserRow(CAppParam* pRow)
    {
        UINT nName = 0;
        UINT nHelp = 0;
        UINT nUnit = 0;
        const CString strKey = pRow->GetKey();
        // A key without row ids leaves the row untouched.
        if (!GetConnectionRowIds(strKey, nName, nHelp, nUnit))
            return;
        CString strText;
        if (Translated(pRow->GetName(nullptr), LoadUserString(nName, LANGUAGE_ENGLISH),
                       LoadUserString(nName, LANGUAGE_FRENCH), m_enLanguage, strText))
            pRow->SetName(strText);
        // The help may end with appended size sentences that a plain comparison with the string
        // table would never match.
        if (TranslatedSizeHelp(pRow->GetHelp(), nHelp, strText))
            pRow->SetHelp(strText);
        // A zero unit id means the row has no unit text to translate.
        if (auto* pNumeric = dynamic_cast<CAppParamNumeric*>(pRow); pNumeric != nullptr && nUnit != 0 &&
            Translated(pNumeric->GetUnit(nullptr), LoadUserString(nUnit, LANGUAGE_ENGLISH),
                       LoadUserString(nUnit, LANGUAGE_FRENCH), m_enLanguage, strText))
            pNumeric->SetUnit(strText);
        if (auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pRow))
            for (UINT i = 0; i < pEnum->GetCount(); ++i) {
                DWORD dwValue = 0;
                CString strHeld;
                pEnum->GetEntry(i, dwValue, strHeld);
                // Each choice is looked up by its key and value; a zero id leaves that choice as
                // it is.
                const UINT nEntry = GetConnectionRowEntryId(strKey, dwValue);
                if (nEntry != 0 && Translated(strHeld, LoadUserString(nEntry, LANGUAGE_ENGLISH),
                                              LoadUserString(nEntry, LANGUAGE_FRENCH), m_enLanguage, strText))
                    pEnum->SetEntryText(i, strText);
            }
    }

    // The help in the other language, followed by the sentences naming the EDS default size the size
    // rows add, is the same help and sentences in this language; any other help stays.
    BOOL TranslatedSizeHelp(const CString& strHeld, UINT nHelp, CString& strText) const
    {
        // Tries the held help as English, then French; the first language whose base help is a
        // prefix and whose remainder parses whole is used.
        for (const EN_LANGUAGE enFrom : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
            const CString strBase = LoadUserString(nHelp, enFrom);
            if (strBase.IsEmpty() || strHeld.Left(strBase.GetLength()) != strBase)
                continue;
            std::string strRest = strHeld.Mid(strBase.GetLength()).GetString();
            // The result starts from the target language's base help, with one rebuilt sentence
            // appended per sentence parsed.
            CString strBuilt = LoadUserString(nHelp, m_enLanguage);
            const std::string strFormat = LoadUserString(IDS_CONN_EDS_DEFAULT_SIZE, enFrom).GetString();
            // Without a %d in the format, any non-empty remainder fails the parse.
            const size_t nAt = strFormat.find("%d");
            BOOL bWhole = TRUE;
            // Each pass consumes one sentence: the text before %d, 1 to 10 digits, then the text
            // after %d.
            while (!strRest.empty()) {
                const std::string strPrefix = strFormat.substr(0, nAt);
                const std::string strSuffix = nAt == std::string::npos ? std::string() : strFormat.substr(nAt + 2);
                if (nAt == std::string::npos || strRest.compare(0, strPrefix.size(), strPrefix) != 0) {
                    bWhole = FALSE;
                    break;
                }
                size_t nEnd = strPrefix.size();
                // A remainder of prefix, "512" and suffix stops nEnd three characters past the
                // prefix; at most 10 digits are taken.
                while (nEnd < strRest.size() && nEnd - strPrefix.size() < 10 && strRest[nEnd] >= '0' &&
                       strRest[nEnd] <= '9')
                    ++nEnd;
                if (nEnd == strPrefix.size() || strRest.compare(nEnd, strSuffix.size(), strSuffix) != 0) {
                    bWhole = FALSE;
                    break;
                }
                unsigned long long nSize = 0;
                for (size_t i = strPrefix.size(); i < nEnd; ++i)
                    nSize = nSize * 10 + static_cast<unsigned>(strRest[i] - '0');
                // 0x7FFFFFFF is the largest int, so ten-digit numbers such as 9999999999 fail here
                // before the cast below.
                if (nSize > 0x7FFFFFFFull) {
                    bWhole = FALSE;
                    break;
                }
                // The sentence is rebuilt from the target language's format with the same number.
                strBuilt += CheckedFormat(LoadUserString(IDS_CONN_EDS_DEFAULT_SIZE, m_enLanguage), static_cast<int>(nSize));
                strRest.erase(0, nEnd + strSuffix.size());
            }
            // An empty remainder also counts as whole, so a help equal to the base alone is
            // translated.
            if (bWhole) {
                strText = strBuilt;
                return strText != strHeld ? TRUE : FALSE;
            }
        }
        return FALSE;
    }

    // Held by reference: the caller's tree must outlive the walk.
    const ST_TEMPLATE_TEXTS& m_texts;
    const EN_LANGUAGE m_enLanguage;
};

} // namespace

ST_TEMPLATE_TEXTS ReadTemplateTexts(const CString& strEnglishFolder, const CString& strFrenchFolder)
{
    ST_TEMPLATE_TEXTS texts;
    // Missing or identical folders give an empty tree, under which the walk changes nothing.
    if (strEnglishFolder.IsEmpty() || strFrenchFolder.IsEmpty() || strEnglishFolder == strFrenchFolder)
        return texts;
    for (const char* pszFile : kFiles) {
        ST_EDITION_NODE english;
        ST_EDITION_NODE french;
        // French is read only after English succeeds; a file that fails in either edition adds
        // nothing, while the other file can still pair. The key is upper-cased, matching how
        // Member looks up Path's lower-case names.
        if (ReadEdition(strEnglishFolder + pszFile, FALSE, english) && ReadEdition(strFrenchFolder + pszFile, TRUE, french))
            Pair(english, french, texts.members[Upper(pszFile)]);
    }
    return texts;
}

void TakeLanguageNames(CAppParamGroup* pRoot, const ST_TEMPLATE_TEXTS& texts, EN_LANGUAGE enLanguage)
{
    // Only English and French are handled; any other language leaves the tree as it is.
    if (pRoot == nullptr || (enLanguage != LANGUAGE_ENGLISH && enLanguage != LANGUAGE_FRENCH))
        return;
    CLanguageWalk(texts, enLanguage).Channel(pRoot);
}
