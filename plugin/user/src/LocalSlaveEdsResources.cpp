// The adapter EDS's text templates (data resources of type HTML) and its
// messages, in English and French. The templates are the file's own bytes:
// every line ends with CR LF.
#include "LocalSlaveEdsResource.h"

namespace {

// The header's placeholders, in order: computer name, configuration name, card (%d), channel (%d)
// and mode text, as WriteFile passes them.
const char kHeader[] =
    "$ Electronic Data Sheet for\r\n"
    "$ KestraneIO EtherNet/IP Scanner\r\n"
    "$ Written by the configuration tool at each save of the channel; changes made here are lost.\r\n"
    "$\r\n"
    "$ Scanner Location \r\n"
    "$ ----------------\r\n"
    "$  Computer Name: %s    Configuration Name: %s    Card: %d    Channel: %d    Configuration Type: %s\r\n"
    "$\r\n"
    "$\r\n"
    "\r\n";

// Written only when the channel's address mode holds 0; its one %s takes the channel's IP address
// as formatted text.
const char kAddress[] =
    "$ Scanner Informations\r\n"
    "$ ----------------\r\n"
    "$ KestraneIO Channel IP Address: %s  \r\n"
    "$\r\n"
    "$\r\n"
    "\r\n";

// Six %s fields filled from the parsed tree's file keys: description, creation date and time,
// modification date and time, and revision. Only DescText is quoted; the others are written bare.
const char kFile[] =
    "[File]\r\n"
    "\r\n"
    "        DescText = \"%s\";\r\n"
    "        CreateDate = %s;\r\n"
    "        CreateTime = %s;\r\n"
    "        ModDate = %s;\r\n"
    "        ModTime = %s;\r\n"
    "        Revision = %s;\r\n"
    "\r\n";

// Eight %s fields filled from the tree's DEVICE keys; the three name texts are quoted. The [Device
// Classification] section is fixed text.
const char kDevice[] =
    "[Device]\r\n"
    "\r\n"
    "        VendCode = %s;\r\n"
    "        VendName = \"%s\";\r\n"
    "        ProdType = %s;\r\n"
    "        ProdTypeStr = \"%s\";\r\n"
    "        ProdCode = %s;\r\n"
    "        MajRev = %s;\r\n"
    "        MinRev = %s;\r\n"
    "        ProdName = \"%s\";\r\n"
    "\r\n"
    "[Device Classification]\r\n"
    "\r\n"
    "        Class1 = EtherNetIP;\r\n"
    "\r\n";

// One assembly entry: key, quoted name, quoted path, size text, then the size in bits through %d.
// The 0x0000 line and the empty fields are fixed text.
const char kAssembly[] =
    "        %s =\r\n"
    "                \"%s\",\r\n"
    "                \"%s\",\r\n"
    "                %s,\r\n"
    "                0x0000,\r\n"
    "                ,,\r\n"
    "                %d,0;\r\n"
    "\r\n";

// One connection entry with ten placeholders: key, two masks as eight hex digits, O->T size and
// format, T->O size and format, name, help and path. The leading comma leaves the RPI before each
// size empty, and both config fields are fixed at 0. The $ texts are comments inside the EDS
// itself and are written as they stand.
const char kConnection[] =
    "        %s =\r\n"
    "                0x%08X,             $ 0-15    = supported transport classes\r\n"
    "                                        $ 16      = trigger: cyclic\r\n"
    "                                        $ 17      = trigger: change of state\r\n"
    "                                        $ 18      = trigger: application\r\n"
    "                                        $ 19-23   = trigger: reserved\r\n"
    "                                        $ 24      = transport type: listen-only\r\n"
    "                                        $ 25      = transport type: input-only\r\n"
    "                                        $ 26      = transport type: exclusive-owner\r\n"
    "                                        $ 27      = transport type: redundant-owner\r\n"
    "                                        $ 28-30   = reserved\r\n"
    "                                        $ 31      = Client = 0 / Server = 1\r\n"
    "                0x%08X,             $ 0       = O->T fixed size supported\r\n"
    "                                        $ 1       = O->T variable size supported\r\n"
    "                                        $ 2       = T->O fixed size supported\r\n"
    "                                        $ 3       = T->O variable size supported\r\n"
    "                                        $ 4-5     = O->T number of bytes per slot (obsolete)\r\n"
    "                                        $ 6-7     = T->O number of bytes per slot (obsolete)\r\n"
    "                                        $ 8-10    = O->T Real time transfer format\r\n"
    "                                        $ 11      = reserved\r\n"
    "                                        $ 12-14   = T->O Real time transfer format\r\n"
    "                                        $ 15      = reserved\r\n"
    "                                        $ 16      = O->T connection type: NULL\r\n"
    "                                        $ 17      = O->T connection type: MULTICAST\r\n"
    "                                        $ 18      = O->T connection type: POINT2POINT\r\n"
    "                                        $ 19      = O->T connection type: reserved\r\n"
    "                                        $ 20      = T->O connection type: NULL\r\n"
    "                                        $ 21      = T->O connection type: MULTICAST\r\n"
    "                                        $ 22      = T->O connection type: POINT2POINT\r\n"
    "                                        $ 23      = T->O connection type: reserved\r\n"
    "                                        $ 24      = O->T priority: LOW\r\n"
    "                                        $ 25      = O->T priority: HIGH\r\n"
    "                                        $ 26      = O->T priority: SCHEDULED\r\n"
    "                                        $ 27      = O->T priority: reserved\r\n"
    "                                        $ 28      = T->O priority: LOW\r\n"
    "                                        $ 29      = T->O priority: HIGH\r\n"
    "                                        $ 30      = T->O priority: SCHEDULED\r\n"
    "                                        $ 31      = T->O priority: reserved\r\n"
    "                ,%s,%s,            $ O->T RPI, size, format\r\n"
    "                ,%s,%s,            $ T->O RPI, size, format\r\n"
    "                0,,                     $ config #1 size, format\r\n"
    "                0,,                     $ config #2 size, format\r\n"
    "                \"%s\",    $ Connection Name\r\n"
    "                \"%s\",    $ help string\r\n"
    "                \"%s\";    $ Path\r\n"
    "\r\n";

// The last section written: maximum connections and consumers, then the three words SplitTSpec
// takes from each TSpec. Unlike the other templates, it ends without a blank line.
const char kCapacity[] =
    "[Capacity]\r\n"
    "\r\n"
    "        MaxCIPConnections = %s;\r\n"
    "        MaxConsumersPerMcast = %s;\r\n"
    "        TSpec1 = %s, %s, %s;\r\n"
    "        TSpec2 = %s, %s, %s;\r\n";

// sizeof minus 1 leaves out each literal's terminating NUL, so a loaded template ends at its last
// CR LF.
const ST_DATA_RESOURCE kTemplates[] = {
    {IDR_SLAVE_EDS_HEADER, RT_HTML, kHeader, sizeof kHeader - 1},
    {IDR_SLAVE_EDS_ADDRESS, RT_HTML, kAddress, sizeof kAddress - 1},
    {IDR_SLAVE_EDS_FILE, RT_HTML, kFile, sizeof kFile - 1},
    {IDR_SLAVE_EDS_DEVICE, RT_HTML, kDevice, sizeof kDevice - 1},
    {IDR_SLAVE_EDS_ASSEMBLY, RT_HTML, kAssembly, sizeof kAssembly - 1},
    {IDR_SLAVE_EDS_CONNECTION, RT_HTML, kConnection, sizeof kConnection - 1},
    {IDR_SLAVE_EDS_CAPACITY, RT_HTML, kCapacity, sizeof kCapacity - 1},
};

// Messages end with a bare LF because they go to the output. The two section headings end with CR
// LF because they are written into the file. The %s and %u fields match, in order, the arguments
// given in LocalSlaveEds.cpp.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_SLAVE_EDS_INIT, "Error returned by CAnalyzeEDS::Init. The local slave EDS will not be written.\n"},
    {IDS_SLAVE_EDS_RUN, "Error returned by CAnalyzeEDS::Run. %s. The local slave EDS will not be written.\n"},
    {IDS_SLAVE_EDS_TIME, "localtime function returns error. The local slave EDS will not be written.\n"},
    {IDS_SLAVE_EDS_GROUP, "Impossible to create a param group. The local slave EDS will not be written.\n"},
    {IDS_SLAVE_EDS_CONFIG, "Impossible to get local slave configuration. The local slave EDS will not be written.\n"},
    {IDS_SLAVE_EDS_CONNECTION2, "Connection2 is not found. The local slave EDS will not be written.\n"},
    {IDS_SLAVE_EDS_CONNECTION1, "Connection1 is not found. The local slave EDS will not be written.\n"},
    {IDS_SLAVE_EDS_ASSEM1, "Assem1 is not found. The local slave EDS will not be written.\n"},
    {IDS_SLAVE_EDS_ASSEM2, "Assem2 is not found. The local slave EDS will not be written.\n"},
    {IDS_SLAVE_EDS_CREATE, "Impossible to create local slave EDS file.\n"},
    {IDS_SLAVE_EDS_ASSEMBLY_TEXT, "[Assembly]\r\n\r\n"},
    {IDS_SLAVE_EDS_CONNECTION_TEXT, "[Connection Manager]\r\n\r\n"},
    {IDS_SLAVE_EDS_INSTANCE, "The assembly instance %u of the local slave %s is above 255. The local slave EDS will not be written.\n"},
    {IDS_SLAVE_EDS_TEMPLATE, "The template of the local slave EDS is damaged (%s). The local slave EDS will not be written.\n"},
};

// The same ids in the same order as kEnglish, so each message exists in both languages.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_SLAVE_EDS_INIT, "Erreur retournée par CAnalyzeEDS::Init. L'EDS de l'esclave local ne sera pas écrit.\n"},
    {IDS_SLAVE_EDS_RUN, "Erreur retournée par CAnalyzeEDS::Run. %s. L'EDS de l'esclave local ne sera pas écrit.\n"},
    {IDS_SLAVE_EDS_TIME, "La fonction localtime retourne une erreur. L'EDS de l'esclave local ne sera pas écrit.\n"},
    {IDS_SLAVE_EDS_GROUP, "Impossible de créer un groupe de paramètres. L'EDS de l'esclave local ne sera pas écrit.\n"},
    {IDS_SLAVE_EDS_CONFIG, "Impossible de lire la configuration de l'esclave local. L'EDS de l'esclave local ne sera pas écrit.\n"},
    {IDS_SLAVE_EDS_CONNECTION2, "Connection2 introuvable. L'EDS de l'esclave local ne sera pas écrit.\n"},
    {IDS_SLAVE_EDS_CONNECTION1, "Connection1 introuvable. L'EDS de l'esclave local ne sera pas écrit.\n"},
    {IDS_SLAVE_EDS_ASSEM1, "Assem1 introuvable. L'EDS de l'esclave local ne sera pas écrit.\n"},
    {IDS_SLAVE_EDS_ASSEM2, "Assem2 introuvable. L'EDS de l'esclave local ne sera pas écrit.\n"},
    {IDS_SLAVE_EDS_CREATE, "Impossible de créer le fichier EDS de l'esclave local.\n"},
    {IDS_SLAVE_EDS_ASSEMBLY_TEXT, "[Assembly]\r\n\r\n"},
    {IDS_SLAVE_EDS_CONNECTION_TEXT, "[Connection Manager]\r\n\r\n"},
    {IDS_SLAVE_EDS_INSTANCE, "L'instance d'assemblage %u de l'esclave local %s dépasse 255. L'EDS de l'esclave local ne sera pas écrit.\n"},
    {IDS_SLAVE_EDS_TEMPLATE, "Le modèle de l'EDS de l'esclave local est endommagé (%s). L'EDS de l'esclave local ne sera pas écrit.\n"},
};

// The bundle is built on the first call only. The static bool's initialiser adds the templates
// exactly once, however often this is called.
const CResourceBundle& LocalSlaveEdsResources()
{
    static CResourceBundle s_bundle("Tarvic_VidaziduVAdu.slaveeds", kEnglish, kFrench);
    static const bool s_bData = (s_bundle.AddData(kTemplates, sizeof kTemplates / sizeof kTemplates[0]), true);
    (void)s_bData;
    return s_bundle;
}

} // namespace

CString LoadSlaveEdsString(UINT nId)
{
    CString strText;
    // Empties the text on failure, so an unknown id gives an empty string, which WriteText then
    // skips.
    if (!LocalSlaveEdsResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}

CString LoadSlaveEdsTemplate(UINT nId)
{
    const void* pData = nullptr;
    UINT nSize = 0;
    // A missing id or a null data pointer both give an empty template.
    if (!LocalSlaveEdsResources().FindData(nId, RT_HTML, pData, nSize) || pData == nullptr)
        return CString();
    // The length comes from the table, so the CString is built with that length rather than by
    // scanning for a NUL.
    return CString(static_cast<const char*>(pData), static_cast<int>(nSize));
}
