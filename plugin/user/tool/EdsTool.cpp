// eds-tool [--fast] [--lib FILE] FILE...
// eds-tool [--lib FILE] --import LIBRARY_FOLDER FILE...
// eds-tool [--lib FILE] --list LIBRARY_FOLDER
//
// Analyses each EDS file as the plug-in does, with the keyword lists of the
// device library ("lib_tcp.xml"), and prints the statements it read, the
// messages it wrote and its result. --import brings the files into a library
// folder under their catalogue names, silently as a configuration's update
// does, and saves the folder's catalogue "edslist.xml"; --list prints that
// catalogue. The exit status is 0 when every file was analysed (or imported)
// without error, 1 when one failed, 2 for a usage or set-up error.
#include "edscore/AnalyzeEDS.h"
#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "user/EdsLibraryImport.h"
#include "edscore/EdsServices.h"

#include "platform/MessageBox.h"
#include "vantor/AppException.h"
#include "vantor/AppLog.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppStreamBin.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"
#include "vantor/OutputInfoInterface.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <memory>
#include <string>
#include <vector>

namespace {

// The listing of every statement, laid out in a block of its own and written
// with one call per block: through stdio each line would be copied twice and
// written with a call of its own. What else goes to the standard output
// (messages, results) comes after a Flush, so the order stays. A line may be
// split between two blocks: the bytes are the same.
class CListing
{
public:
    // bLineByLine: every line goes out at once, as to a terminal.
    explicit CListing(bool bLineByLine)
        : m_bLineByLine(bLineByLine), m_pBlock(std::make_unique_for_overwrite<char[]>(BLOCK_SIZE))
    {
    }
    ~CListing() { Flush(); }
    CListing(const CListing&) = delete;
    CListing& operator=(const CListing&) = delete;

    void AddStatement(int nLine, const CStringArray& astrArgs);
    void Flush();

private:
    static constexpr size_t BLOCK_SIZE = 1 << 16;
    // An argument of up to SHORT bytes is copied as a whole word of SHORT bytes,
    // without a call or a test per length; ROOM is what one step may write (the
    // line's number, or " [", a word and "]", then the line's end).
    static constexpr size_t SHORT = 16;
    static constexpr size_t ROOM = 32;

    char* PutNumber(char* pOut, int nLine);
    char* PutLong(char* pOut, const std::string& strText);
    char* FlushTo(char* pOut);
    void Write(const char* p, size_t nLeft);

    bool m_bLineByLine;
    bool m_bFailed = false; // the output is closed: the rest is dropped, as stdio drops it
    // Not filled in advance: a small file's listing touches one page of it.
    std::unique_ptr<char[]> m_pBlock;
    size_t m_nUsed = 0;
};

void CListing::AddStatement(int nLine, const CStringArray& astrArgs)
{
    char* const pLast = m_pBlock.get() + BLOCK_SIZE - ROOM;
    char* pOut = m_pBlock.get() + m_nUsed;
    if (pOut > pLast) [[unlikely]]
        pOut = FlushTo(pOut);
    pOut = PutNumber(pOut, nLine);
    for (const CString& strArg : astrArgs) {
        const std::string& strText = strArg.str();
        const size_t nLength = strText.size();
        // The word read from the text stays in its storage, whose capacity (and end
        // mark) a text of 15 bytes or more has: most texts are a few bytes.
        if (pOut > pLast || nLength > SHORT || strText.capacity() < SHORT - 1) [[unlikely]] {
            pOut = PutLong(pOut, strText);
            continue;
        }
        std::memcpy(pOut, " [", 2);
        std::memcpy(pOut + 2, strText.data(), SHORT);
        pOut[nLength + 2] = ']';
        pOut += nLength + 3;
    }
    *pOut++ = '\n';
    m_nUsed = static_cast<size_t>(pOut - m_pBlock.get());
    if (m_bLineByLine)
        Flush();
}

// "  %5d:" as printf writes it.
char* CListing::PutNumber(char* pOut, int nLine)
{
    if (nLine >= 0 && nLine <= 99999) [[likely]] {
        std::memcpy(pOut, "       :", 8);
        char* p = pOut + 7;
        for (unsigned nLeft = static_cast<unsigned>(nLine);; nLeft /= 10) {
            *--p = static_cast<char>('0' + nLeft % 10);
            if (nLeft < 10)
                break;
        }
        return pOut + 8;
    }
    char szNumber[16];
    const char* pNumberEnd = std::to_chars(szNumber, szNumber + sizeof szNumber, nLine).ptr;
    const size_t nDigits = static_cast<size_t>(pNumberEnd - szNumber);
    const size_t nPad = nDigits < 5 ? 7 - nDigits : 2;
    std::memset(pOut, ' ', nPad);
    std::memcpy(pOut + nPad, szNumber, nDigits);
    pOut[nPad + nDigits] = ':';
    return pOut + nPad + nDigits + 1;
}

// " [text]" of any length; the block keeps room for the next step after it.
char* CListing::PutLong(char* pOut, const std::string& strText)
{
    const size_t nLength = strText.size();
    if (static_cast<size_t>(m_pBlock.get() + BLOCK_SIZE - pOut) < nLength + 3 + ROOM)
        pOut = FlushTo(pOut);
    if (nLength + 3 + ROOM > BLOCK_SIZE) {
        // Larger than a block: it goes out from where it is.
        std::fflush(stdout);
        Write(" [", 2);
        Write(strText.data(), nLength);
        *pOut++ = ']';
        return pOut;
    }
    std::memcpy(pOut, " [", 2);
    std::memcpy(pOut + 2, strText.data(), nLength);
    pOut += nLength + 2;
    *pOut++ = ']';
    return pOut;
}

// The block up to pOut goes out; the line goes on at its start.
char* CListing::FlushTo(char* pOut)
{
    m_nUsed = static_cast<size_t>(pOut - m_pBlock.get());
    Flush();
    return m_pBlock.get();
}

void CListing::Flush()
{
    if (m_nUsed == 0)
        return;
    // What stdio holds was written before the block.
    std::fflush(stdout);
    const size_t nUsed = m_nUsed;
    m_nUsed = 0;
    Write(m_pBlock.get(), nUsed);
}

void CListing::Write(const char* p, size_t nLeft)
{
    while (nLeft > 0 && !m_bFailed) {
        const ssize_t nWritten = ::write(STDOUT_FILENO, p, nLeft);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0) {
            m_bFailed = true;
            break;
        }
        p += nWritten;
        nLeft -= static_cast<size_t>(nWritten);
    }
}

class CPrintingOutput : public COutputInfoInterface
{
public:
    explicit CPrintingOutput(CListing* pListing = nullptr) : m_pListing(pListing) {}
    void WriteMessage(CString strText, int nLevel) override
    {
        if (m_pListing != nullptr)
            m_pListing->Flush();
        static const char* const kLevels[] = {"error", "warning", "information"};
        std::string text = strText.str();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        std::printf("  %s: %s\n", kLevels[nLevel >= 0 && nLevel <= 2 ? nLevel : 2], text.c_str());
    }
    void WriteTrace(CString, int, int) override {}

private:
    CListing* m_pListing;
};

std::filesystem::path DefaultLibraryFile()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "lib_tcp.xml";
    return exe.parent_path().parent_path() / "share" / "tarvic" / "xml" / "lib_tcp.xml";
}

int Usage()
{
    std::fprintf(stderr, "usage: eds-tool [--fast] [--lib LIB_TCP_XML] FILE...\n"
                         "       eds-tool [--lib LIB_TCP_XML] --import LIBRARY_FOLDER FILE...\n"
                         "       eds-tool [--lib LIB_TCP_XML] --list LIBRARY_FOLDER\n"
                         "  --fast    analyse with the fast keyword list (as the device library lists files)\n"
                         "  --lib     the device library data file (default: the installed lib_tcp.xml)\n"
                         "  --import  copy the files into the library folder and catalogue them\n"
                         "  --list    print the catalogue of the library folder\n");
    return 2;
}

// The folder's catalogue, or a new one when it has none; one that cannot be read
// (set aside as ".bad") is made again from the folder's EDS files and saved.
void OpenCatalogue(const std::filesystem::path& folder)
{
    const std::string strCatalogue = (folder / "edslist.xml").string();
    std::error_code ec;
    const bool bExisted = std::filesystem::exists(strCatalogue, ec);
    if (GetLibraryCatalog().Load(strCatalogue))
        return;
    GetLibraryCatalog().Create();
    if (!bExisted)
        return;
    CEdsLibraryImport import;
    import.SetSilent();
    std::fprintf(stderr, "eds-tool: %s: %d entries made again from the EDS files\n", strCatalogue.c_str(),
                 import.RebuildCatalog(strCatalogue.c_str(), 3));
}

int ListCatalogue(const std::filesystem::path& folder)
{
    OpenCatalogue(folder);
    for (XML_ELEMENT* pSection = XmlGetFirstChild(GetLibraryCatalog().GetDocument(), "List_EDS"); pSection != nullptr;
         pSection = XmlGetNextSibling(pSection)) {
        for (XML_ELEMENT* pEntry = XmlGetFirstChild(pSection, ""); pEntry != nullptr; pEntry = XmlGetNextSibling(pEntry))
            std::printf("%s\t%s\t%s\t%s\n", XmlGetName(pSection), CEdsCatalog::GetAttribute(pEntry, "FileName").c_str(),
                CEdsCatalog::GetAttribute(pEntry, "EDS_Type").c_str(),
                CEdsCatalog::GetAttribute(pEntry, "ProdName").c_str());
    }
    return 0;
}

int ImportFiles(const std::filesystem::path& folder, const std::vector<std::string>& files)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    OpenCatalogue(folder);
    CAnalyzeEDS analyzer;
    if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FAST)) {
        std::fprintf(stderr, "eds-tool: the keyword list cannot be used\n");
        return 2;
    }
    CEdsLibraryImport import;
    import.SetSilent();
    int nStatus = 0;
    for (const std::string& file : files) {
        CString strError;
        BYTE byStatus = 0;
        CAppParamGroup* pNode = nullptr;
        const int nStarted = import.ImportEdsFile(nullptr, file.c_str(), &analyzer, strError, byStatus, pNode);
        std::unique_ptr<CAppParamGroup> pHold(pNode);
        CString strName;
        if (pNode != nullptr)
            pNode->GetValue(KEY_INF_FILE_NAME, strName);
        if (nStarted == 0 || byStatus == CEdsLibraryImport::EN_ANALYSIS_FAILED ||
            byStatus == CEdsLibraryImport::EN_DUPLICATE) {
            std::printf("%s\n  result: failed %s\n", file.c_str(), strError.GetString());
            nStatus = 1;
            continue;
        }
        if (byStatus != CEdsLibraryImport::EN_REPLACED) {
            ST_CATALOG_ENTRY entry;
            if (!MakeCatalogEntry(pNode, entry) || !GetLibraryCatalog().AddEntry(entry))
                nStatus = 1;
        }
        std::printf("%s\n  result: %s %s\n", file.c_str(),
            byStatus == CEdsLibraryImport::EN_REPLACED ? "replaced" : "imported", strName.GetString());
        const CString strReplaced = CEdsLibraryImport::DescribeReplacement(import.GetCatalogChanges(), pNode);
        if (!strReplaced.IsEmpty())
            std::printf("  %s\n", strReplaced.GetString());
    }
    if (!GetLibraryCatalog().Save((folder / "edslist.xml").string(), 3))
        nStatus = 1;
    GetLibraryCatalog().Clear();
    return nStatus;
}

} // namespace

#ifdef EDS_TOOL_WRITE_PROFILE
extern "C" int __llvm_profile_write_file(void);
#endif

int main(int argc, char** argv)
{
    int nMode = CAnalyzeEDS::EN_MODE_FULL;
    std::filesystem::path libFile;
    bool bLibGiven = false;
    std::vector<std::string> files;
    std::filesystem::path importFolder;
    std::filesystem::path listFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--import" && i + 1 < argc) {
            importFolder = argv[++i];
        } else if (arg == "--list" && i + 1 < argc) {
            listFolder = argv[++i];
        } else if (arg == "--fast") {
            nMode = CAnalyzeEDS::EN_MODE_FAST;
        } else if (arg == "--lib" && i + 1 < argc) {
            libFile = argv[++i];
            bLibGiven = true;
        } else if (arg == "--help" || arg == "-h" || (!arg.empty() && arg[0] == '-' && arg != "-")) {
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    if (!importFolder.empty() && !listFolder.empty())
        return Usage();
    if (files.empty() && listFolder.empty())
        return Usage();
    // Looked for only when none is given: finding the program's own place costs a
    // system call and code that a call with --lib never needs.
    if (!bLibGiven)
        libFile = DefaultLibraryFile();

    // Written to a file or a pipe, the output goes out in large blocks. The buffer
    // serves the stream up to the end of the process, after main: it is never freed.
    // From the heap, whose pages are touched already: among the static data it put
    // the heap's own table on a page of its own, one more page fault.
    const bool bTerminal = isatty(STDOUT_FILENO) != 0;
    if (!bTerminal) {
        constexpr size_t OUT_SIZE = 1 << 16;
        std::setvbuf(stdout, new char[OUT_SIZE], _IOFBF, OUT_SIZE);
    }
    CListing listing(bTerminal);

    // No one is there to click: boxes are printed and get their default answer.
    SetMessageBoxHandler([&listing](const CString& strText, const CString&, UINT nType) {
        listing.Flush();
        std::printf("  message box: %s\n", strText.GetString());
        return DefaultMessageBoxAnswer(nType);
    });

#ifdef EDS_TOOL_EXIT_WITHOUT_FREEING
    // The parser's pages come from the tool's heap, whose first pages the start has
    // already touched: from the system's allocator each one cost a page fault.
    CAppToolsXML::AllocateWithNew();
#endif
    CPrintingOutput output(&listing);
    CAppLog::SetPtr(&output);
    std::unique_ptr<CAppParamGroup> pLibrary;
    try {
        const std::string dir = libFile.parent_path().empty() ? std::string(".") : libFile.parent_path().string();
        CAppToolsXML::SetPath((dir + "/").c_str());
        CAppToolsXML::SetSchemaPath((dir + "/").c_str());
        std::string name = libFile.filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            name.resize(name.size() - 4);
        pLibrary.reset(CAppStreamXML::Load(name.c_str(), nullptr, LIB_ROOT_KEY));
    } catch (const CAppException& e) {
        std::fprintf(stderr, "eds-tool: %s: %s\n", libFile.string().c_str(), static_cast<const char*>(e.GetMessage()));
    } catch (...) {
        std::fprintf(stderr, "eds-tool: %s: cannot be read\n", libFile.string().c_str());
    }
    if (pLibrary == nullptr) {
        std::fprintf(stderr, "eds-tool: no device library from %s\n", libFile.string().c_str());
        SetMessageBoxHandler(nullptr); // it refers to the listing, which goes with main
        CAppLog::SetPtr(nullptr);
        return 2;
    }

    ST_EDS_SERVICES services;
    services.pLibraryRoot = pLibrary.get();
    services.pOutput = &output;
    // The installation keeps the EDS files ("rackopt.qn" among them) in "eds" beside "xml".
    services.strEdsLibraryPath = (libFile.parent_path().parent_path() / "eds" / "").string().c_str();
    SetEdsServices(services);

    int nStatus = 0;
    if (!listFolder.empty() || !importFolder.empty()) {
        services.strEdsLibraryPath = ((listFolder.empty() ? importFolder : listFolder) / "").string().c_str();
        SetEdsServices(services);
        // A reader that gives up (out of memory among them) ends the tool with a message, never an abort.
        try {
            nStatus = listFolder.empty() ? ImportFiles(importFolder, files) : ListCatalogue(listFolder);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "eds-tool: %s\n", e.what());
            nStatus = 2;
        }
    } else {
        // On the heap: its read buffer on the stack cost page faults of its own.
        const auto pAnalyzer = std::make_unique<CAnalyzeEDS>();
        CAnalyzeEDS& analyzer = *pAnalyzer;
        if (!analyzer.Init(nMode)) {
            std::fprintf(stderr, "eds-tool: the keyword list cannot be used\n");
            nStatus = 2;
        } else {
            analyzer.SetStatementSink(
                [&listing](int nLine, const CStringArray& astrArgs) { listing.AddStatement(nLine, astrArgs); });
            for (const std::string& file : files) {
                std::printf("%s\n", file.c_str());
                // The node starts from the library's template, as a device node does; the
                // library's own entry template is read into a library entry.
                const bool bEntryTemplate = file.size() >= std::strlen(EDS_TEMPLATE_FILE) &&
                    file.compare(file.size() - std::strlen(EDS_TEMPLATE_FILE), std::string::npos, EDS_TEMPLATE_FILE) == 0;
                const char* const pszTemplate = bEntryTemplate ? KEY_TEMPLATE_EDS : KEY_ETHERNETIP_EDS;
                CAppParam* pTemplate = pLibrary->_GetAt(pszTemplate);
                std::unique_ptr<CAppParam> pRoot;
                if (pTemplate != nullptr && pTemplate->GetGroup() != nullptr) {
                    // Nothing reads the library's template after the last file: that
                    // file takes it, where a copy costs a small file's whole analysis.
                    if (&file == &files.back())
                        pRoot.reset(pLibrary->DetachParam(pszTemplate));
                    if (pRoot == nullptr) {
                        CAppParam* pCopy = nullptr;
                        CAppStreamBin::CloneRecord clone;
                        clone.GetClone(pCopy, pTemplate);
                        pRoot.reset(pCopy);
                    }
                }
                if (pRoot == nullptr || pRoot->GetGroup() == nullptr)
                    pRoot = std::make_unique<CAppParamGroup>();
                BOOL bWarning = FALSE;
                const BOOL bOk = analyzer.Run(file.c_str(), pRoot->GetGroup(), &bWarning);
                listing.Flush();
                std::printf("  result: %s%s\n", bOk ? "ok" : "failed", bWarning ? " (with warnings)" : "");
                std::fflush(stdout);
                if (!bOk)
                    nStatus = 1;
#ifdef EDS_TOOL_EXIT_WITHOUT_FREEING
                // The last file's tree goes with the process, as the library does (below):
                // freeing a large tree node by node costs a tenth of its analysis.
                if (&file == &files.back())
                    static_cast<void>(pRoot.release());
#endif
            }
        }
    }
    listing.Flush();
    SetMessageBoxHandler(nullptr);
    SetEdsServices(ST_EDS_SERVICES());
    CAppLog::SetPtr(nullptr);
#ifdef EDS_TOOL_EXIT_WITHOUT_FREEING
    // Freeing the device library and every static table one by one would cost
    // more than the analysis of a small file: the system takes the memory back
    // whole. Builds with the leak checker free everything as usual.
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef EDS_TOOL_WRITE_PROFILE
    // The profile is written at exit, which _Exit passes over.
    __llvm_profile_write_file();
#endif
    std::_Exit(nStatus);
#endif
    return nStatus;
}
