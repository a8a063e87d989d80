// A channel's tree keeps the texts its rows had in the language it was saved in; opened in the other
// language, a row the installed descriptions (or the analyser's own texts) give takes this language's
// text. Rows are paired with what made them by key, never by text: a name an EDS file or the user gave
// never changes, even when it reads as a text of the descriptions.
#pragma once

#include "platform/Resource.h"
#include "platform/String.h"

#include <map>
#include <string>

class CAppParamGroup;

// A template of the descriptions with its texts in both editions (index LANGUAGE_ENGLISH and
// LANGUAGE_FRENCH): its name, its help, its unit and its choices' texts by value; its members by key in capitals.
struct ST_TEMPLATE_TEXTS
{
    CString astrName[2];
    CString astrHelp[2];
    CString astrUnit[2];
    std::map<DWORD, std::pair<CString, CString>> entries;
    std::map<std::string, ST_TEMPLATE_TEXTS> members;
};

// The templates of conf_tcp.xml and lib_tcp.xml of the English and the French folder, paired by key
// path (members "conf_tcp.xml" and "lib_tcp.xml"; under each, a Resources profile as "@" + profile and
// the tree's root by its key). A template only one edition has holds no text of the other; a file
// either folder lacks, or that is no description, gives none.
ST_TEMPLATE_TEXTS ReadTemplateTexts(const CString& strEnglishFolder, const CString& strFrenchFolder);

// Gives the loaded channel's rows the texts their templates have in that language: the channel's
// groups, each device's and rack module's own rows, EDS sections and keywords, port settings and
// configured connections. A row takes a text only where it holds its template's text in one of the
// two editions; the names of devices, modules and connections are theirs.
void TakeLanguageNames(CAppParamGroup* pRoot, const ST_TEMPLATE_TEXTS& texts, EN_LANGUAGE enLanguage);
