// The device library's process-wide catalogue and the small questions the
// rest of the plug-in asks of it: an entry by file name, its connection slot
// and width, its label, and whether a file of the library folder exists.
// Everything runs on the user-interface thread; nothing is locked.
#pragma once

#include "edscore/EdsCatalog.h"

#include "platform/String.h"

class CAppParamGroup;

// The one catalogue of the process; its messages go to the host's output. The
// library's load/save rule fills and clears it.
CEdsCatalog& GetLibraryCatalog();

// What a library node (its EDS data loaded) contributes to its catalogue
// entry. FALSE, after a report naming the node, when it has no EDS_TYPE.
BOOL MakeCatalogEntry(CAppParamGroup* pNode, ST_CATALOG_ENTRY& entry);

// Sets the text at the path below the node, adding a plain value when there is none.
void SetNodeText(CAppParamGroup* pNode, const char* pszPath, const CString& strValue);

// Lookups on the library catalogue; names compare exactly. nChassis 1 searches
// the chassis entries, anything else the modules.
XML_ELEMENT* FindCatalogEntry(const CString& strFileName, int nChassis);
void GetRackSlotAndWidth(XML_ELEMENT* pEntry, int& nConnectionSlot, int& nWidth);
// nUseCatalog 1: the trimmed "Catalog" unless empty; else "ProdName" as stored.
void GetCatalogEntryLabel(CString& strLabel, XML_ELEMENT* pEntry, int nUseCatalog);

// 1 when the file of the library folder can be read. Otherwise a box: the
// first a stop box, as the library cannot work without the file.
int CheckRequiredLibraryFile(const CString& strFileName);
int CheckLibraryFileExists(const CString& strFileName);

// A name from the catalogue or a configuration, usable as a file of a folder;
// others are reported at level 0 with their origin and refused.
BOOL CheckBareFileName(const CString& strFileName, const char* pszOrigin);
