// Parses any bytes into the small XML tree, walks, edits and writes it, then
// frees it.
#include "edscore/XmlTree.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // Copying the bytes into a std::string gives the parser a NUL-terminated text even when the
    // fuzz input has no terminator.
    const std::string strText(reinterpret_cast<const char*>(pData), nSize);
    char szError[64];
    XML_ELEMENT* pHolder = XmlParseString(strText.c_str(), szError, sizeof(szError));
    if (pHolder == nullptr)
        return 0;
    char szValue[256];
    for (XML_ELEMENT* p = XmlGetFirstChild(pHolder, "\\"); p != nullptr; p = XmlGetNextSibling(p)) {
        for (XML_ATTRIBUTE* a = XmlGetFirstAttribute(p, ""); a != nullptr; a = a->pNext) {
            // Each value is read into szValue and then written back under the same name, so the
            // set path runs on every attribute the parser accepted.
            XmlGetAttribute(p, "", XmlGetName(a), szValue, sizeof(szValue), "");
            XmlSetAttribute(p, "", XmlGetName(a), szValue);
        }
    }
    XmlCreateElement(pHolder->pFirstChild, "", "Added");
    // mkstemp rewrites the trailing six X's in place, so the template must be a writable array,
    // not a pointer to a literal.
    char szPath[] = "/tmp/tarvic_xml_fuzz_XXXXXX";
    const int fd = mkstemp(szPath);
    if (fd >= 0) {
        // Only the unique name is needed; the descriptor is closed because saving and loading open
        // the file by its path.
        close(fd);
        XmlSaveFile(szPath, pHolder);
        XML_ELEMENT* pAgain = XmlLoadFile(szPath, szError, sizeof(szError));
        if (pAgain == nullptr)
            __builtin_trap(); // what we write must read back
        XmlRemoveElement(pAgain, "");
        std::remove(szPath);
    }
    XmlRemoveElement(pHolder, "");
    return 0;
}
