/*
 * Holds the export texts in English and French and the five variables exchange file templates in
 * one resource bundle, built on first use. LoadExportString reads a text by id, and
 * LoadExportTemplate copies a template's bytes into a string.
 */
#include "ExportResources.h"

#include "platform/Resource.h"

#include <string>

namespace {

// Ids 6050 to 6054 are IDS_EXPORT_TYPE_BASE plus 0 to 4, and 7022 and 7023 are
// IDS_EXPORT_DIRECTION_BASE plus 0 and 1, so a text can be reached by base plus offset: 6052 gives
// "word".
const ST_STRING_RESOURCE kExportEnglish[] = {
    {IDS_EXPORT_BAD_TYPE, "The item %s has a bad type %lu."},
    {IDS_EXPORT_HTML_MISSING, "Html not found in resource."},
    {IDS_EXPORT_DEVICE_COMMENT, "Device %s %s"},
    {IDS_EXPORT_PADDING, "Padding"},
    {IDS_EXPORT_NOT_ALIGNED, "Not aligned %s replaced by byte array"},
    {IDS_EXPORT_INPUT, "Input"},
    {IDS_EXPORT_OUTPUT, "Output"},
    {IDS_EXPORT_HEALTH_TABLE, "Connection Health Table"},
    {IDS_EXPORT_CANNOT_CREATE, "Impossible to create %s. %s"},
    {IDS_EXPORT_WRITE_ERROR, "An error occurred during %s writing."},
    {IDS_EXPORT_DISK_FULL, "An error occurred during %s writing: the disk is full (no space left to write %s). The "
                           "previous file is kept."},
    {6050, "bit"}, {6051, "byte"}, {6052, "word"}, {6053, "dword"}, {6054, "real"},
    {7022, "Input "}, {7023, "Output "},
    {IDS_EXPORT_ARRAY_INPUT, "Array of %d input %s"},
    {IDS_EXPORT_ARRAY_OUTPUT, "Array of %d output %s"},
    {IDS_EXPORT_ITEM_SKIPPED, "The item %s of the device %s is damaged (type, size or offset) and is not exported."},
    {IDS_EXPORT_HEALTH_UNALIGNED, "The variables exchange file %s is not written: the connection health table of "
                                  "%lu connections takes %llu bytes, which is no whole number of the PLC's "
                                  "%u-byte words, so the devices' inputs would not start where the image puts them."},
};

// Every id of the English table appears here in the same order, with the same conversions in the
// same order, since callers pass one argument list to either language.
const ST_STRING_RESOURCE kExportFrench[] = {
    {IDS_EXPORT_BAD_TYPE, "L'item %s a un mauvais type %lu."},
    {IDS_EXPORT_HTML_MISSING, "Html introuvable dans les ressources."},
    {IDS_EXPORT_DEVICE_COMMENT, "Equipement %s %s"},
    {IDS_EXPORT_PADDING, "Padding"},
    {IDS_EXPORT_NOT_ALIGNED, "%s non aligné remplacé par un tableau d'octets"},
    {IDS_EXPORT_INPUT, "Entrée"},
    {IDS_EXPORT_OUTPUT, "Sortie"},
    {IDS_EXPORT_HEALTH_TABLE, "Table de santé des connexions"},
    {IDS_EXPORT_CANNOT_CREATE, "Impossible de créer %s. %s"},
    {IDS_EXPORT_WRITE_ERROR, "Une erreur est survenue pendant l'écriture de %s."},
    {IDS_EXPORT_DISK_FULL, "Une erreur est survenue pendant l'écriture de %s : le disque est plein (plus de place "
                           "pour écrire %s). Le fichier précédent est conservé."},
    {6050, "bit"}, {6051, "octet"}, {6052, "mot"}, {6053, "double mot"}, {6054, "réel"},
    {7022, "Entrée "}, {7023, "Sortie "},
    {IDS_EXPORT_ARRAY_INPUT, "Tableau de %d %s d'entrée"},
    {IDS_EXPORT_ARRAY_OUTPUT, "Tableau de %d %s de sortie"},
    {IDS_EXPORT_ITEM_SKIPPED, "L'item %s de l'équipement %s est endommagé (type, taille ou offset) et n'est pas exporté."},
    {IDS_EXPORT_HEALTH_UNALIGNED, "Le fichier d'échange de variables %s n'est pas écrit : la table d'état des "
                                  "connexions de %lu connexions occupe %llu octets, ce qui n'est pas un nombre entier "
                                  "de mots de %u octets de l'automate ; les entrées des équipements ne commenceraient "
                                  "pas là où l'image les place."},
};

// The lines end in CR LF.
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<VariablesExchangeFile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:noNamespaceSchemaLocation=\"VariablesExchangeFile.xsd\">\r\n"
    "        <dataBlock>\r\n";
// As a format, the doubled percent yields one literal percent sign; the four strings and the
// unsigned long fill the rest.
const char kDataVariable[] =
    "                <variables name=\"%s_%s\" typeName=\"ST_%s_%s\" topologicalAddress=\"%%MW%lu\"></variables>\r\n";
const char kStructureHead[] = "\t<DDTSource DDTName=\"%s\" version=\"%s\" dateTime=\"%s\">\r\n";
const char kMember[] = "\t\t\t<variables name=\"%s\" typeName=\"%s\"></variables>\r\n";
// The commented member form nests the comment inside its variables element.
const char kMemberComment[] =
    "\t\t\t<variables name=\"%s\" typeName=\"%s\">\r\n\t\t\t\t<comment>%s</comment>\r\n\t\t\t</variables>\r\n";

// Sizes drop the terminating null, so a template's length is its text alone.
const ST_DATA_RESOURCE kTemplates[] = {
    {IDR_XSY_HEAD, RT_HTML, kHead, sizeof kHead - 1},
    {IDR_XSY_DATA_VARIABLE, RT_HTML, kDataVariable, sizeof kDataVariable - 1},
    {IDR_XSY_STRUCTURE_HEAD, RT_HTML, kStructureHead, sizeof kStructureHead - 1},
    {IDR_XSY_MEMBER, RT_HTML, kMember, sizeof kMember - 1},
    {IDR_XSY_MEMBER_COMMENT, RT_HTML, kMemberComment, sizeof kMemberComment - 1},
};

struct CExportBundle
{
    CResourceBundle bundle{"TarvicExports", kExportEnglish, kExportFrench};
    // Templates are added in the constructor so they are in the bundle before any lookup.
    CExportBundle() { bundle.AddData(kTemplates, sizeof kTemplates / sizeof kTemplates[0]); }
};

CResourceBundle& ExportResources()
{
    // Built once, on the first call from either loader.
    static CExportBundle resources;
    return resources.bundle;
}

} // namespace

CString LoadExportString(UINT nId)
{
    CString strText;
    ExportResources().LoadString(nId, strText);
    return strText;
}

BOOL LoadExportTemplate(UINT nId, CString& strText)
{
    const void* pData = nullptr;
    UINT nSize = 0;
    // A template found without data counts as missing.
    if (!ExportResources().FindData(nId, RT_HTML, pData, nSize) || !pData) return FALSE;
    // The bytes within nSize carry no null of their own, so they are copied by length into a
    // std::string before its c_str goes to the CString.
    strText = CString(std::string(static_cast<const char*>(pData), nSize).c_str());
    return TRUE;
}
