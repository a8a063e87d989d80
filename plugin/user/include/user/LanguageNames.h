// A channel's tree keeps the names its parameters had in the language it was made in; opened in the
// other language, its names and enumeration texts are taken from this language's descriptions.
#pragma once

#include "platform/String.h"

#include <map>

class CAppParam;

// The names and enumeration texts of the descriptions in the other language's folder mapped to those
// of the same place in this language's folder (the two editions of each file have one layout); empty
// when either folder or file is missing, or the folders are one.
std::map<CString, CString> ReadLanguageNames(const CString& strFolder, const CString& strOtherFolder);

// Renames the parameters of the tree, and the texts of its enumerations, that the map holds.
void TakeLanguageNames(CAppParam* pParam, const std::map<CString, CString>& names);
