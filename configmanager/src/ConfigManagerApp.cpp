/*
 * Holds the library's language, a built-in table of English and French texts keyed by string id,
 * and a last-failure text for each thread. InitInstance reads the language parameter into the
 * single application object that GetConfigManagerApp returns. LoadString and FormatString then
 * take an id's French or English text from g_strings according to that language.
 * SetConfigLastError stores a failure text for the calling thread, and ConfigManagerGetLastError
 * copies it into a caller's buffer. UpdateConfigDLL writes today's date as the change date in the
 * active configuration's description file.
 */
#include "ConfigManagerApp.h"

#include "selvane/ConfigFolders.h"
#include "selvane/Selvane.h"
#include "selvane/SysParam.h"

#include <cstring>

namespace {

// One row of the string table: an id and its text in each language, with %s marking where
// FormatString puts its arguments.
struct ST_STRING
{
    UINT nID;
    const char* pszEnglish;
    const char* pszFrench;
};

// LoadString searches this table front to back, so if an id appeared twice only its first row
// would be used. The %s places in each text must match what its callers pass, and FormatString
// fills at most two of them.
const ST_STRING g_strings[] = {
    {IDS_BAD_CONFIG_NAME, "Bad Configuration Name.\nStart again this operation!",
     "Nom de configuration incorrect.\nRecommencez cette opération !"},
    {IDS_DELETE_CONFIG, "Delete this configuration?", "Supprimer cette configuration ?"},
    {IDS_CONFIG_EXISTS, "New Configuration already exists.\nStart again this operation!",
     "La nouvelle configuration existe déjà.\nRecommencez cette opération !"},
    {IDS_COL_AVAILABLE, "Available Configurations", "Configurations disponibles"},
    {IDS_COL_CREATED, "Created", "Créée"},
    {IDS_COL_MODIFIED, "Modified", "Modifiée"},
    {IDS_COL_BOARDS, "Boards", "Cartes"},
    {IDS_TITLE_NEW, "New Configuration", "Nouvelle configuration"},
    {IDS_TITLE_PROPERTIES, "Configuration Properties", "Propriétés de la configuration"},
    {IDS_NAME_TOO_LONG, "The name must not exceed 250 characters", "Le nom ne doit pas dépasser 250 caractères"},
    {IDS_BACKUP_OPEN_FAILED,
     "The file %s can not be opened. Check access rights on this file. Close applications using this file and "
     "retry to backup the configuration.",
     "Le fichier %s ne peut pas être ouvert. Vérifiez les droits d'accès à ce fichier. Fermez les applications "
     "qui utilisent ce fichier et relancez la sauvegarde de la configuration."},
    {IDS_CREATE_FAILED, "Error during creation of the new configuration",
     "Erreur lors de la création de la nouvelle configuration"},
    {IDS_BACKUP_UNREADABLE, "The backup file %s can not be read.", "Le fichier de sauvegarde %s ne peut pas être lu."},
    {IDS_BACKUP_DAMAGED, "The backup file %s is damaged: %s.", "Le fichier de sauvegarde %s est endommagé : %s."},
    {IDS_BACKUP_BAD_RECORD,
     "The backup file %s holds the file name \"%s\", which does not stay inside the target folder. Nothing was "
     "restored.",
     "Le fichier de sauvegarde %s contient le nom de fichier \"%s\", qui sort du dossier cible. Rien n'a été "
     "restauré."},
    {IDS_BACKUP_TEMP_RECORD,
     "The backup file %s holds the file \"%s\", whose name is that of a temporary file or save journal of Tarvic: "
     "no backup made by Tarvic holds one. Nothing was restored.",
     "Le fichier de sauvegarde %s contient le fichier \"%s\", dont le nom est celui d'un fichier temporaire ou "
     "d'un journal d'enregistrement de Tarvic : aucune sauvegarde faite par Tarvic n'en contient. Rien n'a été "
     "restauré."},
    {IDS_COPY_SAVE_CUT,
     "The configuration in %s was not copied: its last save was cut short, and its files may be half saved until "
     "Tarvic deals with that save. Make it the active configuration and start Tarvic (the start finishes or undoes "
     "that save and says so), then copy it again.",
     "La configuration de %s n'a pas été copiée : son dernier enregistrement a été interrompu, et ses fichiers "
     "peuvent être à moitié enregistrés tant que Tarvic n'a pas traité cet enregistrement. Faites-en la "
     "configuration active et démarrez Tarvic (le démarrage termine ou annule cet enregistrement et le signale), "
     "puis copiez-la de nouveau."},
    {IDS_COPY_DISK_FULL,
     "The configuration could not be copied: the disk is full (no space left to write %s). Nothing was copied: "
     "free some space on that disk, then copy it again.",
     "La configuration n'a pas pu être copiée : le disque est plein (plus de place pour écrire %s). Rien n'a été "
     "copié : libérez de la place sur ce disque, puis copiez-la de nouveau."},
    {IDS_RENAME_DISK_FULL,
     "The configuration could not be renamed: the disk is full (no space left to write %s). It keeps its name: "
     "free some space on that disk, then rename it again.",
     "La configuration n'a pas pu être renommée : le disque est plein (plus de place pour écrire %s). Elle garde "
     "son nom : libérez de la place sur ce disque, puis renommez-la de nouveau."},
    {IDS_FILE_NOT_WRITTEN, "The file %s can not be written. Nothing was restored.",
     "Le fichier %s ne peut pas être écrit. Rien n'a été restauré."},
    {IDS_BACKUP_DISK_FULL,
     "The backup could not be made: the disk is full (no space left to write %s). Nothing was written: free some "
     "space on that disk, then make the backup again.",
     "La sauvegarde n'a pas pu être faite : le disque est plein (plus de place pour écrire %s). Rien n'a été "
     "écrit : libérez de la place sur ce disque, puis refaites la sauvegarde."},
    {IDS_BACKUP_NOT_WRITTEN, "The backup file %s can not be written (%s). Nothing was written.",
     "Le fichier de sauvegarde %s ne peut pas être écrit (%s). Rien n'a été écrit."},
    {IDS_RESTORE_DISK_FULL,
     "The backup could not be restored: the disk is full (no space left to write %s). Nothing was restored: free "
     "some space on that disk, then restore it again.",
     "La sauvegarde n'a pas pu être restaurée : le disque est plein (plus de place pour écrire %s). Rien n'a été "
     "restauré : libérez de la place sur ce disque, puis restaurez-la de nouveau."},
    {IDS_FILE_NOT_WRITTEN_WHY, "The file %s can not be written (%s). Nothing was restored.",
     "Le fichier %s ne peut pas être écrit (%s). Rien n'a été restauré."},
    {IDS_RESTORE_SAVE_CUT,
     "The backup was not restored into %s: the last save or restore of that configuration was cut short, and its "
     "files may be half written until Tarvic deals with it. Make it the active configuration and start Tarvic (the "
     "start finishes or undoes it and says so), then restore the backup again.",
     "La sauvegarde n'a pas été restaurée dans %s : le dernier enregistrement ou la dernière restauration de cette "
     "configuration a été interrompu, et ses fichiers peuvent être à moitié écrits tant que Tarvic ne l'a pas "
     "traité. Faites-en la configuration active et démarrez Tarvic (le démarrage le termine ou l'annule et le "
     "signale), puis restaurez de nouveau la sauvegarde."},
    {IDS_RESTORE_CUT_REMOVED,
     "A restore into a new configuration was cut short before the configuration was whole: what it had written "
     "(%s) was removed, and no configuration was made. Restore the backup again.",
     "Une restauration dans une nouvelle configuration a été interrompue avant que la configuration soit complète : "
     "ce qu'elle avait écrit (%s) a été supprimé, et aucune configuration n'a été créée. Restaurez de nouveau la "
     "sauvegarde."},
    {IDS_CONFIG_NAME_REFUSED, "The configuration name \"%s\" is not allowed.",
     "Le nom de configuration \"%s\" n'est pas autorisé."},
    {IDS_FOLDER_NOT_CREATED, "The folder %s can not be created.", "Le dossier %s ne peut pas être créé."},
    {IDS_TEXT_TOO_LONG, "Please enter no more than %s characters.", "Veuillez entrer au plus %s caractères."},
    {IDS_CONFIG_NAME_EMPTY, "Please enter a name for the configuration.",
     "Veuillez entrer un nom pour la configuration."},
    {IDS_CONFIG_NAME_RULES,
     "The configuration name \"%s\" is not allowed: a name cannot be \".\", \"..\" or \"DEFAULT\", and cannot hold "
     "a control character or any of \\ / : * ? \" < > |.",
     "Le nom de configuration \"%s\" n'est pas autorisé : un nom ne peut pas être \".\", \"..\" ou \"DEFAULT\", ni "
     "contenir un caractère de contrôle ou l'un des caractères \\ / : * ? \" < > |."},
};

// Each thread keeps its own text. The variable sits in this file's unnamed namespace, so only
// SetConfigLastError writes it and only ConfigManagerGetLastError reads it. A text therefore stays
// until the next SetConfigLastError on the same thread.
thread_local std::string t_strLastError;

}

// The function-local static is built on the first call, which C++ makes thread-safe. Every later
// call returns the same object, so all callers see the language that InitInstance set.
CConfigManagerApp& GetConfigManagerApp()
{
    static CConfigManagerApp app;
    return app;
}

BOOL CConfigManagerApp::InitInstance()
{
    SysInitLanguage();
    // English is stored before the read, so English remains the language if the read writes no
    // value.
    m_nLanguage = SYS_LANGUAGE_ENGLISH;
    SysGetParamInt(SYS_PARAM_LANGUAGE, &m_nLanguage, nullptr);
    // The French texts are part of the library, so there is no resource library to miss.
    return TRUE;
}

// A linear scan of g_strings. Any language value other than French gives the English text. An id
// missing from the table gives an empty string, and FormatString on such an id gives an empty
// result.
CString CConfigManagerApp::LoadString(UINT nID) const
{
    for (const auto& s : g_strings)
        if (s.nID == nID)
            return CString(m_nLanguage == SYS_LANGUAGE_FRENCH ? s.pszFrench : s.pszEnglish);
    return CString();
}

CString CConfigManagerApp::FormatString(UINT nID, const char* psz1, const char* psz2) const
{
    CString strFormat = LoadString(nID);
    // The buffer holds the format, both argument texts and a terminator. Each filled %s place
    // drops the two characters of its mark, so the result always fits. Example: "The file %s can
    // not be written." is 31 characters; with psz1 "a.cnf" (5 characters) the buffer is 37 bytes
    // and the result is 34 characters.
    std::string out(static_cast<size_t>(strFormat.GetLength()) + (psz1 ? std::strlen(psz1) : 0) +
                        (psz2 ? std::strlen(psz2) : 0) + 1,
                    '\0');
    // A null argument is passed as an empty text, so a second %s with no psz2 comes out empty.
    size_t n = SysFormatText(out.data(), out.size(), strFormat, {psz1 ? psz1 : "", psz2 ? psz2 : ""});
    // The string is cut to the n characters that SysFormatText reports, dropping the spare zero
    // bytes the buffer was created with.
    out.resize(n);
    return CString(out);
}

void SetConfigLastError(const CString& strText)
{
    t_strLastError = strText.str();
}

// Copies at most size - 1 bytes and always terminates the copy, but returns the full length, so a
// caller can tell the text was cut when the result is size or more. Example: a 30-character text
// with size 10 copies 9 characters and returns 30. A null buffer or a size of 0 or less copies
// nothing and only returns the length, which is 0 while the thread has no failure text.
INT ConfigManagerGetLastError(char* text, INT size)
{
    if (text && size > 0) {
        size_t n = std::min(t_strLastError.size(), static_cast<size_t>(size) - 1);
        std::memcpy(text, t_strLastError.data(), n);
        text[n] = '\0';
    }
    return static_cast<INT>(t_strLastError.size());
}

// Stamps the active configuration with today's date as its change date and returns TRUE in every
// case. That includes having no active configuration and any exception thrown while writing.
BOOL UpdateConfigDLL(void)
{
    // Any exception from the date, the parameter read or the write is swallowed here, so no
    // exception leaves this function.
    try {
        CString strToday = ConfigDateToday();
        SysInitLanguage();
        char szFolder[SYS_VALUE_SIZE];
        // The active configuration's folder comes from the ConfigPath parameter. The description
        // file is looked for directly inside that folder.
        if (!SysGetParam(SYS_PARAM_CONFIG_PATH, szFolder, nullptr))
            return TRUE; // no active configuration: nothing to stamp
        std::string strFile = std::string(szFolder) + "/" + kDescCnfFile;
        WriteDescCnf(strFile.c_str(), kDescModif, strToday);
    } catch (...) {
    }
    return TRUE;
}
