/*
 * Keeps a registry of dialog templates, keyed by owner module and id and guarded by a mutex, that
 * fills from JSON documents; menus in the same documents go to the menu registry. Each read or
 * register first drops templates of owners that are no longer loaded, judged by the file recorded
 * at registration. FindForClass walks a class's type_info through its bases to find the modules
 * whose templates it may use. CreateDialogFromTemplate turns dialog units into pixels from the
 * template font and builds one widget per item. TranslateTexts rewrites titles, control texts and
 * menu texts through a table, and CTemplateSource keeps the registration functions that RunAll
 * calls.
 */
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include "MenuTemplateParse.h"
#include "WndHook.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QPushButton>

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

// Guards Templates and OwnerFiles; the list of sources has its own mutex.
std::mutex g_dialogTemplatesMutex;
using TemplateKey = std::pair<HINSTANCE, UINT>;
// Function-local statics are built on first use, so registration from other modules' static
// initialisers does not depend on initialisation order.
std::map<TemplateKey, ST_DLG_TEMPLATE>& Templates()
{
    // Ordered by owner then id, so every template of one owner forms one contiguous range.
    static std::map<TemplateKey, ST_DLG_TEMPLATE> s_templates;
    return s_templates;
}

// The file of each owner as it registered: a module unloaded takes its templates with it, also when
// another module is later loaded where it was.
std::map<HINSTANCE, CString>& OwnerFiles()
{
    static std::map<HINSTANCE, CString> s_files;
    return s_files;
}

// Drops the templates of owners no longer loaded. The loader is asked outside g_mutex: it holds its own
// lock while a module's initialisers run, and those may register templates.
void DropUnloadedOwners()
{
    std::map<HINSTANCE, CString> files;
    {
        std::lock_guard<std::mutex> lock(g_dialogTemplatesMutex);
        files = OwnerFiles();
    }
    std::vector<HINSTANCE> gone;
    // An owner is gone when the loader no longer maps its handle to itself, or when the file at
    // that handle differs from the one recorded.
    for (const auto& [hOwner, strFile] : files)
        if (AfxGetModuleInstance(hOwner) != hOwner || GetModuleFileName(hOwner) != strFile)
            gone.push_back(hOwner);
    if (gone.empty())
        return;
    std::lock_guard<std::mutex> lock(g_dialogTemplatesMutex);
    std::map<TemplateKey, ST_DLG_TEMPLATE>& templates = Templates();
    // Checked again under the lock: an owner already dropped, or registered anew with another
    // file, since the copy was taken is left alone.
    for (HINSTANCE hOwner : gone) {
        const auto it = OwnerFiles().find(hOwner);
        if (it == OwnerFiles().end() || it->second != files[hOwner])
            continue;
        // The bounds (owner, 0) and (owner, ~0u) take in every id of that owner.
        templates.erase(templates.lower_bound({hOwner, 0}), templates.upper_bound({hOwner, ~0u}));
        OwnerFiles().erase(it);
    }
}

// The modules whose code makes up a class: its own, then its bases', nearest first, each once.
std::vector<HINSTANCE> ClassModules(const std::type_info& type)
{
    std::vector<HINSTANCE> modules;
    std::vector<const std::type_info*> pending{&type};
    // An index loop because pending grows while it is walked; iterators would be invalidated by
    // push_back. The walk is breadth-first, so nearer bases come first.
    for (size_t i = 0; i < pending.size(); ++i) {
        const std::type_info* pType = pending[i];
        const HINSTANCE hModule = AfxGetModuleInstance(pType);
        // Types with no known module are skipped, and a module shared by several bases is listed
        // once.
        if (hModule && std::find(modules.begin(), modules.end(), hModule) == modules.end())
            modules.push_back(hModule);
        // Single-base type info names one base; multiple or virtual bases use the other form. A
        // class with no bases matches neither, and its branch of the walk ends there.
        if (const auto* pSingle = dynamic_cast<const abi::__si_class_type_info*>(pType)) {
            pending.push_back(pSingle->__base_type);
        } else if (const auto* pMany = dynamic_cast<const abi::__vmi_class_type_info*>(pType)) {
            // The bases run past the one element the declaration names.
            const abi::__base_class_type_info* pBases = pMany->__base_info;
            for (unsigned int n = 0; n < pMany->__base_count; ++n)
                pending.push_back(pBases[n].__base_type);
        }
    }
    return modules;
}

// The file name after the last '/', or the whole path when there is none.
CString ModuleName(HINSTANCE hModule)
{
    const CString strFile = GetModuleFileName(hModule);
    const int n = strFile.ReverseFind('/');
    return n < 0 ? strFile : strFile.Mid(n + 1);
}

struct StyleName {
    const char* pszName;
    DWORD dwValue;
};

// Names that templates may use for style bits. The lookup compares exactly, so case and spelling
// must match.
const StyleName kStyles[] = {
    {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_CAPTION", WS_CAPTION},
    {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL},
    {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
    {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY}, {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
    {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
    {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_CENTER", DS_CENTER},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", BS_3STATE},
    {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_OWNERDRAW", BS_OWNERDRAW}, {"BS_LEFT", BS_LEFT}, {"BS_RIGHT", BS_RIGHT}, {"BS_CENTER", BS_CENTER},
    {"BS_TOP", BS_TOP}, {"BS_BOTTOM", BS_BOTTOM}, {"BS_VCENTER", BS_VCENTER}, {"BS_FLAT", BS_FLAT},
    {"ES_LEFT", ES_LEFT}, {"ES_CENTER", ES_CENTER}, {"ES_RIGHT", ES_RIGHT}, {"ES_MULTILINE", ES_MULTILINE},
    {"ES_UPPERCASE", ES_UPPERCASE}, {"ES_LOWERCASE", ES_LOWERCASE}, {"ES_PASSWORD", ES_PASSWORD},
    {"ES_AUTOVSCROLL", ES_AUTOVSCROLL}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_NOHIDESEL", ES_NOHIDESEL},
    {"ES_READONLY", ES_READONLY}, {"ES_WANTRETURN", ES_WANTRETURN}, {"ES_NUMBER", ES_NUMBER},
    {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_ICON", SS_ICON},
    {"SS_SIMPLE", SS_SIMPLE}, {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP}, {"SS_BITMAP", SS_BITMAP},
    {"SS_ETCHEDHORZ", SS_ETCHEDHORZ}, {"SS_NOTIFY", SS_NOTIFY}, {"SS_CENTERIMAGE", SS_CENTERIMAGE},
    {"SS_SUNKEN", SS_SUNKEN}, {"SS_NOPREFIX", 0x80},
    {"CBS_SIMPLE", CBS_SIMPLE}, {"CBS_DROPDOWN", CBS_DROPDOWN}, {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL}, {"CBS_SORT", CBS_SORT}, {"CBS_DISABLENOSCROLL", CBS_DISABLENOSCROLL},
    {"LVS_ICON", LVS_ICON}, {"LVS_REPORT", LVS_REPORT}, {"LVS_SMALLICON", LVS_SMALLICON}, {"LVS_LIST", LVS_LIST},
    {"LVS_SINGLESEL", LVS_SINGLESEL}, {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
    {"LVS_SORTASCENDING", LVS_SORTASCENDING}, {"LVS_NOLABELWRAP", LVS_NOLABELWRAP},
    {"LVS_EDITLABELS", LVS_EDITLABELS}, {"LVS_ALIGNLEFT", LVS_ALIGNLEFT},
    {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER}, {"LVS_NOSORTHEADER", LVS_NOSORTHEADER},
    {"TVS_HASBUTTONS", TVS_HASBUTTONS}, {"TVS_HASLINES", TVS_HASLINES}, {"TVS_LINESATROOT", TVS_LINESATROOT},
    {"TVS_EDITLABELS", TVS_EDITLABELS}, {"TVS_DISABLEDRAGDROP", TVS_DISABLEDRAGDROP},
    {"TVS_SHOWSELALWAYS", TVS_SHOWSELALWAYS},
    {"TBS_AUTOTICKS", TBS_AUTOTICKS}, {"TBS_HORZ", TBS_HORZ}, {"TBS_VERT", TBS_VERT}, {"TBS_LEFT", TBS_LEFT},
    {"TBS_BOTH", TBS_BOTH}, {"TBS_NOTICKS", TBS_NOTICKS},
    {"PBS_SMOOTH", PBS_SMOOTH}, {"PBS_VERTICAL", PBS_VERTICAL},
    {"ACS_CENTER", ACS_CENTER}, {"ACS_TRANSPARENT", ACS_TRANSPARENT}, {"ACS_AUTOPLAY", ACS_AUTOPLAY},
    {"ACS_TIMER", ACS_TIMER},
};

bool ParseNumber(const QString& s, DWORD& dw)
{
    bool ok = false;
    // A "0x" prefix, in either case, means hexadecimal and anything else decimal. Example:
    // "0x10000" gives 65536, while "4294967296" is rejected as wider than 32 bits.
    qulonglong v = s.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? s.mid(2).toULongLong(&ok, 16)
                                                                           : s.toULongLong(&ok, 10);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    dw = static_cast<DWORD>(v);
    return true;
}

// A style is a number, a "0x..." text, or a list of names and numbers;
// "NOT NAME" removes a bit that would otherwise be there.
bool ParseStyle(const QJsonValue& v, DWORD& dwAdd, DWORD& dwRemove, QString& error)
{
    // Reset first, so an absent or null style yields nothing to add and nothing to remove.
    dwAdd = 0;
    dwRemove = 0;
    auto one = [&](const QJsonValue& e) -> bool {
        if (e.isDouble()) {
            double d = e.toDouble();
            // Only whole numbers from 0 to 0xFFFFFFFF pass; 1.5 and -1 are both rejected.
            if (d < 0 || d > 4294967295.0 || d != static_cast<double>(static_cast<qulonglong>(d))) {
                error = QStringLiteral("a style number must be a whole number from 0 to 0xFFFFFFFF");
                return false;
            }
            dwAdd |= static_cast<DWORD>(d);
            return true;
        }
        if (!e.isString()) {
            error = QStringLiteral("a style must be a number, a text or a list of them");
            return false;
        }
        QString s = e.toString().trimmed();
        bool bNot = false;
        // The prefix is matched case-sensitively after trimming. Example: "NOT WS_VISIBLE" adds
        // WS_VISIBLE to dwRemove.
        if (s.startsWith(QStringLiteral("NOT "))) {
            bNot = true;
            s = s.mid(4).trimmed();
        }
        DWORD dw = 0;
        // A number is tried before a style name.
        if (!ParseNumber(s, dw) && !CDialogTemplates::StyleFromName(FromQString(s), dw)) {
            error = QStringLiteral("unknown style \"%1\"").arg(s);
            return false;
        }
        (bNot ? dwRemove : dwAdd) |= dw;
        return true;
    };
    if (v.isUndefined() || v.isNull())
        return true;
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            if (!one(e))
                return false;
        return true;
    }
    return one(v);
}

// Takes only a JSON number that is whole and lies within [nMin, nMax]; on failure n is left
// untouched and an absent value also fails. Example: 3.0 passes, 3.5 does not.
bool IntIn(const QJsonValue& v, int nMin, int nMax, int& n)
{
    if (!v.isDouble())
        return false;
    double d = v.toDouble();
    if (d < nMin || d > nMax || d != static_cast<double>(static_cast<long long>(d)))
        return false;
    n = static_cast<int>(d);
    return true;
}

// Only unknown keys are refused here; missing keys are left to each field's own check.
bool CheckKeys(const QJsonObject& o, std::initializer_list<const char*> allowed, QString& error)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool bKnown = false;
        for (const char* k : allowed)
            bKnown = bKnown || it.key() == QLatin1String(k);
        if (!bKnown) {
            error = QStringLiteral("unknown key \"%1\"").arg(it.key());
            return false;
        }
    }
    return true;
}

bool ParseItem(const QJsonObject& o, ST_DLG_ITEM& item, QString& error)
{
    if (!CheckKeys(o, {"id", "class", "text", "style", "exstyle", "rect"}, error))
        return false;
    // The id is required, and -1 is allowed for items.
    if (!IntIn(o.value(QStringLiteral("id")), -1, 65535, item.nID)) {
        error = QStringLiteral("\"id\" must be a whole number from -1 to 65535");
        return false;
    }
    QJsonValue cls = o.value(QStringLiteral("class"));
    if (!cls.isString() || cls.toString().isEmpty()) {
        error = QStringLiteral("\"class\" must be a window class name");
        return false;
    }
    item.strClass = FromQString(cls.toString());
    // The text is optional and an absent one becomes an empty text.
    QJsonValue text = o.value(QStringLiteral("text"));
    if (!text.isUndefined() && !text.isString()) {
        error = QStringLiteral("\"text\" must be a text");
        return false;
    }
    item.strText = FromQString(text.toString());
    QJsonArray r = o.value(QStringLiteral("rect")).toArray();
    // Positions take signed 16-bit values and sizes only non-negative ones.
    if (r.size() != 4 || !IntIn(r[0], -32768, 32767, item.x) || !IntIn(r[1], -32768, 32767, item.y) ||
        !IntIn(r[2], 0, 32767, item.cx) || !IntIn(r[3], 0, 32767, item.cy)) {
        error = QStringLiteral("\"rect\" must be [x, y, width, height] in dialog units");
        return false;
    }
    DWORD dwAdd = 0, dwRemove = 0;
    if (!ParseStyle(o.value(QStringLiteral("style")), dwAdd, dwRemove, error))
        return false;
    // Items are visible children unless the template says otherwise.
    item.dwStyle = ((WS_CHILD | WS_VISIBLE) | dwAdd) & ~dwRemove;
    DWORD dwExRemove = 0;
    // Extended styles get no defaults: the added bits go straight into the item and the removed
    // ones are then cleared.
    if (!ParseStyle(o.value(QStringLiteral("exstyle")), item.dwExStyle, dwExRemove, error))
        return false;
    item.dwExStyle &= ~dwExRemove;
    return true;
}

bool ParseDialog(const QJsonObject& o, ST_DLG_TEMPLATE& tpl, QString& error)
{
    if (!CheckKeys(o, {"id", "title", "size", "style", "exstyle", "font", "controls"}, error))
        return false;
    int nID = 0;
    // Unlike items, a dialog id must be at least 1.
    if (!IntIn(o.value(QStringLiteral("id")), 1, 65535, nID)) {
        error = QStringLiteral("\"id\" must be a whole number from 1 to 65535");
        return false;
    }
    tpl.nID = static_cast<UINT>(nID);
    QJsonValue title = o.value(QStringLiteral("title"));
    if (!title.isUndefined() && !title.isString()) {
        error = QStringLiteral("\"title\" must be a text");
        return false;
    }
    tpl.strTitle = FromQString(title.toString());
    QJsonArray size = o.value(QStringLiteral("size")).toArray();
    if (size.size() != 2 || !IntIn(size[0], 0, 32767, tpl.cx) || !IntIn(size[1], 0, 32767, tpl.cy)) {
        error = QStringLiteral("\"size\" must be [width, height] in dialog units");
        return false;
    }
    DWORD dwAdd = 0, dwRemove = 0;
    if (!ParseStyle(o.value(QStringLiteral("style")), dwAdd, dwRemove, error))
        return false;
    // A dialog's style has no defaults, so "NOT" only clears bits named in the same value.
    tpl.dwStyle = dwAdd & ~dwRemove;
    // dwAdd and dwRemove are reused; ParseStyle resets them first.
    if (!ParseStyle(o.value(QStringLiteral("exstyle")), dwAdd, dwRemove, error))
        return false;
    tpl.dwExStyle = dwAdd & ~dwRemove;
    QJsonValue font = o.value(QStringLiteral("font"));
    if (!font.isUndefined()) {
        QJsonObject f = font.toObject();
        if (!font.isObject() || !CheckKeys(f, {"face", "size"}, error) ||
            !f.value(QStringLiteral("face")).isString() || !IntIn(f.value(QStringLiteral("size")), 1, 72, tpl.nFontSize)) {
            // An unknown key inside an object font keeps the message from CheckKeys; every other
            // font fault gets the general message.
            if (error.isEmpty() || !font.isObject())
                error = QStringLiteral("\"font\" must be {\"face\": text, \"size\": points from 1 to 72}");
            return false;
        }
        tpl.strFontFace = FromQString(f.value(QStringLiteral("face")).toString());
    }
    QJsonValue controls = o.value(QStringLiteral("controls"));
    if (!controls.isUndefined() && !controls.isArray()) {
        error = QStringLiteral("\"controls\" must be a list");
        return false;
    }
    int nIndex = 0;
    for (const QJsonValue& c : controls.toArray()) {
        ST_DLG_ITEM item;
        if (!c.isObject() || !ParseItem(c.toObject(), item, error)) {
            if (!c.isObject())
                error = QStringLiteral("a control must be an object");
            // Errors are prefixed with the control's index, as in "control 2: unknown key ...".
            error = QStringLiteral("control %1: %2").arg(nIndex).arg(error);
            return false;
        }
        tpl.items.push_back(item);
        ++nIndex;
    }
    return true;
}

// Fonts named by Windows templates stand for the program's own dialog font.
bool IsSystemDialogFace(const CString& face)
{
    // An empty face counts as a system face too, so a template without a font uses the application
    // font.
    return face.IsEmpty() || face.CompareNoCase("MS Sans Serif") == 0 || face.CompareNoCase("MS Shell Dlg") == 0 ||
           face.CompareNoCase("MS Shell Dlg 2") == 0 || face.CompareNoCase("Microsoft Sans Serif") == 0 ||
           face.CompareNoCase("Tahoma") == 0;
}

QFont TemplateFont(const ST_DLG_TEMPLATE& tpl)
{
    QFont f = QApplication::font();
    if (!IsSystemDialogFace(tpl.strFontFace))
        f.setFamily(ToQString(tpl.strFontFace));
    // The point size is applied only with a face of the template's own; a system face with size 8
    // keeps the application font's size.
    if (tpl.nFontSize > 0 && !IsSystemDialogFace(tpl.strFontFace))
        f.setPointSize(tpl.nFontSize);
    return f;
}

void BaseUnits(const QFont& f, int& nBaseX, int& nBaseY)
{
    QFontMetrics fm(f);
    int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // w / 26 is twice the average letter width, and adding 1 before halving rounds to the nearest.
    // Example: w = 364 gives 14, then (14 + 1) / 2 = 7. Both units are kept at least 1.
    nBaseX = std::max(1, (w / 26 + 1) / 2);
    nBaseY = std::max(1, fm.height());
}

} // namespace

void CDialogTemplates::Register(HINSTANCE hOwner, const ST_DLG_TEMPLATE& tpl)
{
    // Stale owners go first because emplace keeps an existing file entry; otherwise a module
    // loaded at a reused handle would keep the old file name.
    DropUnloadedOwners();
    const CString strFile = GetModuleFileName(hOwner);
    std::lock_guard<std::mutex> lock(g_dialogTemplatesMutex);
    OwnerFiles().emplace(hOwner, strFile);
    // A template with the same owner and id replaces the one before it.
    Templates()[{hOwner, tpl.nID}] = tpl;
}

BOOL CDialogTemplates::Find(HINSTANCE hOwner, UINT nID, ST_DLG_TEMPLATE& tpl)
{
    DropUnloadedOwners();
    std::lock_guard<std::mutex> lock(g_dialogTemplatesMutex);
    auto it = Templates().find({hOwner, nID});
    if (it == Templates().end())
        return FALSE;
    tpl = it->second;
    return TRUE;
}

namespace {

// The owners of the id's templates; under g_mutex.
std::vector<HINSTANCE> OwnersOf(UINT nID)
{
    std::vector<HINSTANCE> owners;
    for (const auto& entry : Templates())
        if (entry.first.second == nID)
            owners.push_back(entry.first.first);
    return owners;
}

} // namespace

BOOL CDialogTemplates::FindForClass(const std::type_info& type, UINT nID, ST_DLG_TEMPLATE& tpl, HINSTANCE* phOwner)
{
    // The modules are found before the lock is taken, since finding them asks the loader.
    const std::vector<HINSTANCE> modules = ClassModules(type);
    DropUnloadedOwners();
    std::vector<HINSTANCE> owners;
    {
        std::lock_guard<std::mutex> lock(g_dialogTemplatesMutex);
        // A window whose class's modules have none (a plain dialog that any module makes) takes the one
        // template of the id; of two owners' templates neither is its own: said, never taken.
        owners = OwnersOf(nID);
        std::vector<HINSTANCE> candidates = modules;
        if (owners.size() == 1)
            candidates.push_back(owners.front());
        for (HINSTANCE hModule : candidates) {
            const auto it = Templates().find({hModule, nID});
            if (it != Templates().end()) {
                tpl = it->second;
                if (phOwner)
                    *phOwner = hModule;
                return TRUE;
            }
        }
    }
    if (!owners.empty()) {
        int nStatus = 0;
        // The message shows the demangled class name when demangling works and the raw name
        // otherwise; the buffer is released with free.
        char* pszClass = abi::__cxa_demangle(type.name(), nullptr, nullptr, &nStatus);
        const QString strClass = QString::fromUtf8(nStatus == 0 && pszClass ? pszClass : type.name());
        std::free(pszClass);
        QString strOwners;
        for (HINSTANCE hOwner : owners)
            strOwners += (strOwners.isEmpty() ? QString() : QStringLiteral(", ")) + ToQString(ModuleName(hOwner));
        // The first module, the class's own or its nearest base's, is named; a class with no
        // module at all is named through a null handle.
        const QString strModule = ToQString(ModuleName(modules.empty() ? nullptr : modules.front()));
        ReportSwallowedException("dialog template",
                                 FromQString(QStringLiteral("template %1 of a window of %2 (%3) is registered by %4, "
                                                            "not by its modules")
                                                 .arg(nID)
                                                 .arg(strClass, strModule, strOwners)));
    }
    return FALSE;
}

std::vector<HINSTANCE> CDialogTemplates::GetOwners(UINT nID)
{
    DropUnloadedOwners();
    std::lock_guard<std::mutex> lock(g_dialogTemplatesMutex);
    return OwnersOf(nID);
}

std::vector<CTemplateSource::ST_KEY> CTemplateSource::GetTemplates()
{
    DropUnloadedOwners();
    std::lock_guard<std::mutex> lock(g_dialogTemplatesMutex);
    // A snapshot of the keys taken under the lock; later registrations do not change it.
    std::vector<ST_KEY> keys;
    for (const auto& entry : Templates())
        keys.push_back({entry.first.first, entry.first.second});
    return keys;
}

namespace {

std::mutex g_sourceMutex;
std::vector<CTemplateSource::PFN_REGISTER>& Sources()
{
    static std::vector<CTemplateSource::PFN_REGISTER> s_sources;
    return s_sources;
}

} // namespace

// Each object adds one entry; the destructor removes the first equal one, so two objects with the
// same function leave one entry until both are gone.
CTemplateSource::CTemplateSource(PFN_REGISTER pfnRegister) : m_pfnRegister(pfnRegister)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    Sources().push_back(pfnRegister);
}

CTemplateSource::~CTemplateSource()
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    std::vector<PFN_REGISTER>& sources = Sources();
    const auto it = std::find(sources.begin(), sources.end(), m_pfnRegister);
    if (it != sources.end())
        sources.erase(it);
}

void CTemplateSource::RunAll()
{
    // The list is copied under the lock and called without it, so a registration function can
    // create or destroy sources without waiting on the non-recursive mutex.
    for (CTemplateSource::PFN_REGISTER pfn : GetAll())
        pfn();
}

std::vector<CTemplateSource::PFN_REGISTER> CTemplateSource::GetAll()
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    return Sources();
}

// Only the template goes; the owner's recorded file stays.
BOOL CDialogTemplates::Remove(HINSTANCE hOwner, UINT nID)
{
    std::lock_guard<std::mutex> lock(g_dialogTemplatesMutex);
    return Templates().erase({hOwner, nID}) > 0;
}

void CDialogTemplates::Clear()
{
    std::lock_guard<std::mutex> lock(g_dialogTemplatesMutex);
    Templates().clear();
    OwnerFiles().clear();
}

BOOL CDialogTemplates::StyleFromName(LPCTSTR lpszName, DWORD& dwValue)
{
    if (!lpszName)
        return FALSE;
    for (const StyleName& s : kStyles) {
        if (std::strcmp(s.pszName, lpszName) == 0) {
            dwValue = s.dwValue;
            return TRUE;
        }
    }
    return FALSE;
}

namespace {

// An accelerator's keys as the table names them ("Ctrl+Del" gives "Ctrl+Suppr"); a key it does not name
// stays as it is.
QString TranslateKeys(const QString& strKeys, const std::map<QString, QString>& texts)
{
    // Each part between '+' signs is looked up on its own, so "Ctrl+Del" is looked up as "Ctrl"
    // and "Del".
    QStringList keys = strKeys.split(QLatin1Char('+'));
    for (QString& strKey : keys)
        if (const auto it = texts.find(strKey); it != texts.end())
            strKey = it->second;
    return keys.join(QLatin1Char('+'));
}

void TranslateMenuItems(QJsonArray& items, const std::map<QString, QString>& texts)
{
    // The text before the first tab is looked up whole and the keys after it piecewise. Items are
    // rebuilt and written back through the reference, since toObject gives a copy.
    for (QJsonValueRef ref : items) {
        QJsonObject item = ref.toObject();
        const QString strText = item.value(QLatin1String("text")).toString();
        const qsizetype nTab = strText.indexOf(QLatin1Char('\t'));
        const auto it = texts.find(nTab < 0 ? strText : strText.left(nTab));
        // An item whose text is missing from the table keeps its label unchanged.
        const QString strItem = it != texts.end() ? it->second : nTab < 0 ? strText : strText.left(nTab);
        // Items without a text, such as separators, are not given one.
        if (item.contains(QLatin1String("text"))) {
            const QString strKeys = nTab < 0 ? QString() : TranslateKeys(strText.mid(nTab + 1), texts);
            item.insert(QLatin1String("text"), nTab < 0 ? strItem : strItem + QLatin1Char('\t') + strKeys);
        }
        if (item.contains(QLatin1String("items"))) {
            QJsonArray children = item.value(QLatin1String("items")).toArray();
            TranslateMenuItems(children, texts);
            item.insert(QLatin1String("items"), children);
        }
        ref = item;
    }
}

} // namespace

QByteArray CDialogTemplates::TranslateTexts(const QByteArray& json, const ST_TEMPLATE_TEXT* pTexts, size_t nCount)
{
    std::map<QString, QString> texts;
    // With emplace, the first entry for a text wins when the table names it twice.
    for (size_t i = 0; i < nCount; ++i)
        texts.emplace(QString::fromUtf8(pTexts[i].pszText), QString::fromUtf8(pTexts[i].pszOther));
    QJsonDocument doc = QJsonDocument::fromJson(json);
    // Text that does not parse to an object is returned unchanged.
    if (!doc.isObject())
        return json;
    QJsonObject root = doc.object();
    auto translate = [&texts](QJsonObject& object, const char* pszKey) {
        const auto it = texts.find(object.value(QLatin1String(pszKey)).toString());
        if (it != texts.end())
            object.insert(QLatin1String(pszKey), it->second);
    };
    QJsonArray dialogs = root.value(QLatin1String("dialogs")).toArray();
    for (QJsonValueRef ref : dialogs) {
        QJsonObject dialog = ref.toObject();
        translate(dialog, "title");
        QJsonArray controls = dialog.value(QLatin1String("controls")).toArray();
        for (QJsonValueRef controlRef : controls) {
            QJsonObject control = controlRef.toObject();
            translate(control, "text");
            controlRef = control;
        }
        dialog.insert(QLatin1String("controls"), controls);
        ref = dialog;
    }
    // The keys are written back only when present, so no empty lists are added; the output is
    // compact JSON.
    if (root.contains(QLatin1String("dialogs")))
        root.insert(QLatin1String("dialogs"), dialogs);
    QJsonArray menus = root.value(QLatin1String("menus")).toArray();
    for (QJsonValueRef ref : menus) {
        QJsonObject menu = ref.toObject();
        QJsonArray items = menu.value(QLatin1String("items")).toArray();
        TranslateMenuItems(items, texts);
        menu.insert(QLatin1String("items"), items);
        ref = menu;
    }
    if (root.contains(QLatin1String("menus")))
        root.insert(QLatin1String("menus"), menus);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

BOOL CDialogTemplates::LoadJson(HINSTANCE hOwner, const QByteArray& json, CString* pError)
{
    // Turns every failure into FALSE and, when asked, an error text.
    auto fail = [pError](const QString& s) {
        if (pError)
            *pError = FromQString(s);
        return FALSE;
    };
    QJsonParseError pe{};
    QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError)
        return fail(QStringLiteral("offset %1: %2").arg(pe.offset).arg(pe.errorString()));
    if (!doc.isObject())
        return fail(QStringLiteral("the document must be an object"));
    QJsonObject root = doc.object();
    QString error;
    if (!CheckKeys(root, {"format", "version", "dialogs", "menus"}, error))
        return fail(error);
    // The document must name the expected format and version 1.
    if (root.value(QStringLiteral("format")).toString() != QStringLiteral("tarvic-dialogs"))
        return fail(QStringLiteral("\"format\" must be \"tarvic-dialogs\""));
    int nVersion = 0;
    if (!IntIn(root.value(QStringLiteral("version")), 1, 1, nVersion))
        return fail(QStringLiteral("\"version\" must be 1"));
    QJsonValue dialogs = root.value(QStringLiteral("dialogs"));
    QJsonValue menus = root.value(QStringLiteral("menus"));
    // A document of menus alone needs no dialogs.
    if (!dialogs.isArray() && !(dialogs.isUndefined() && !menus.isUndefined()))
        return fail(QStringLiteral("\"dialogs\" must be a list"));
    std::vector<ST_MENU_TEMPLATE> parsedMenus;
    if (!menus.isUndefined() && !ParseMenuTemplates(menus, parsedMenus, error))
        return fail(error);
    std::vector<ST_DLG_TEMPLATE> parsed;
    std::set<UINT> ids;
    int nIndex = 0;
    for (const QJsonValue& d : dialogs.toArray()) {
        ST_DLG_TEMPLATE tpl;
        if (!d.isObject())
            return fail(QStringLiteral("dialog %1: a dialog must be an object").arg(nIndex));
        if (!ParseDialog(d.toObject(), tpl, error))
            return fail(QStringLiteral("dialog %1: %2").arg(nIndex).arg(error));
        // An id may appear only once within a document; across documents a later registration
        // replaces an earlier one.
        if (!ids.insert(tpl.nID).second)
            return fail(QStringLiteral("dialog %1: id %2 appears twice").arg(nIndex).arg(tpl.nID));
        parsed.push_back(std::move(tpl));
        ++nIndex;
    }
    // Registration starts only after every dialog and menu has parsed, so a faulty document
    // registers nothing.
    for (const ST_DLG_TEMPLATE& tpl : parsed)
        Register(hOwner, tpl);
    for (const ST_MENU_TEMPLATE& tpl : parsedMenus)
        CMenuTemplates::Register(tpl);
    return TRUE;
}

BOOL CDialogTemplates::LoadFile(HINSTANCE hOwner, LPCTSTR lpszPath, CString* pError)
{
    QFile file(ToQString(lpszPath));
    if (!file.open(QIODevice::ReadOnly)) {
        if (pError)
            *pError = FromQString(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        return FALSE;
    }
    // Templates are small; a bigger file is not one of ours.
    if (file.size() > 16 * 1024 * 1024) {
        if (pError)
            *pError = "the file is too large for dialog templates";
        return FALSE;
    }
    CString strError;
    if (!LoadJson(hOwner, file.readAll(), &strError)) {
        // Errors from parsing are prefixed with the path.
        if (pError)
            *pError = CString(lpszPath) + ": " + strError;
        return FALSE;
    }
    return TRUE;
}

void DialogUnitsToPixels(const ST_DLG_TEMPLATE& tpl, int& x, int& y)
{
    int bx = 1, by = 1;
    BaseUnits(TemplateFont(tpl), bx, by);
    // Integer division truncates. Example: bx 7 and by 16 turn x 100 into 175 and y 20 into 40.
    x = x * bx / 4;
    y = y * by / 8;
}

QWidget* CreateDialogFromTemplate(const ST_DLG_TEMPLATE& tpl, QWidget* pParent)
{
    // Every class is checked before any widget exists, so an unknown class creates nothing.
    for (const ST_DLG_ITEM& item : tpl.items) {
        if (!IsWindowClassRegistered(item.strClass)) {
            ReportSwallowedException("dialog template", FromQString(QStringLiteral("template %1: window class \"%2\" is not registered")
                                                                        .arg(tpl.nID)
                                                                        .arg(ToQString(item.strClass))));
            return nullptr;
        }
    }
    QFont font = TemplateFont(tpl);
    int bx = 1, by = 1;
    BaseUnits(font, bx, by);
    RECT rc{0, 0, tpl.cx * bx / 4, tpl.cy * by / 8};
    QWidget* w = CreateWindowWidget(WC_DIALOG, tpl.strTitle, tpl.dwStyle, tpl.dwExStyle, rc, pParent, 0);
    if (!w)
        return nullptr;
    w->setFont(font);
    w->resize(rc.right, rc.bottom);
    // Only a top-level widget gets a window title.
    if (w->isWindow())
        w->setWindowTitle(ToQString(tpl.strTitle));
    for (const ST_DLG_ITEM& item : tpl.items) {
        // Both corners are converted and the size is their difference. Example: x 10 and cx 5 with
        // bx 7 give left 17 and right 26, a width of 9.
        RECT r{item.x * bx / 4, item.y * by / 8, (item.x + item.cx) * bx / 4, (item.y + item.cy) * by / 8};
        QWidget* c = CreateWindowWidget(item.strClass, item.strText, item.dwStyle | WS_CHILD, item.dwExStyle, r, w,
                                        static_cast<UINT>(item.nID));
        if (!c) {
            // Deleting the dialog also deletes the controls already made as its children.
            delete w;
            return nullptr;
        }
        // A combo box template gives the height of its open list; the closed box keeps its own.
        if (auto* combo = qobject_cast<QComboBox*>(c))
            combo->resize(combo->width(), combo->sizeHint().height());
        // Return is left to the dialog's default-id handling and not to a focused auto-default
        // button.
        if (auto* button = qobject_cast<QPushButton*>(c))
            button->setAutoDefault(false);
    }
    return w;
}
