/*
 * Holds the program's message and title texts as two parallel tables, English and French, keyed by
 * the same resource ids, plus one data resource: a fallback HTML page. ConsoleResources builds a
 * single function-static bundle from the two tables on its first call and adds the data table to
 * it exactly once. Every later call returns that same bundle. LoadConsoleString is the shortcut
 * for fetching one text from it by id.
 */
#include "ConsoleResources.h"

#include "Resource.h"

namespace {

// English texts, one entry per id. The texts are format strings, so the placeholders of an entry
// must appear in the same order in both tables: for example %s then %lu in
// IDS_CONFIG_DIR_NOT_CREATED, or %s %d %s %d in the version messages. The four level labels are
// padded with spaces to one width of 13 characters, for example "Error" plus 8 spaces and
// "Information" plus 2, so that text following them lines up.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_LIBRARY_NOT_LOADED, "Error: %s is not loaded!"},
    {IDS_SAVE_MODIFICATIONS, "Save modifications ?"},
    {IDS_FUNCTION_NOT_FOUND, "The function %s is not found in %s !"},
    {IDS_CANNOT_LOAD, "Can not load "},
    {IDS_INITDLL_ERROR, "Error InitDLL!"},
    {IDS_OPENING_MODE, "Opening mode: %s."},
    {IDS_HELP_ID_NOT_FOUND, "The help identifier %s is not found in consoleinfo.xml."},
    {IDS_HELP_NOT_OPENED, "Impossible to open %s."},
    {IDS_CONFIG_LOADED, "Configuration loaded\n"},
    {IDS_CONFIG_DIR_NOT_CREATED, "Impossible to create configuration directory %s. Error %lu."},
    {IDS_NORMAL_MODE, "Normal mode"},
    {IDS_ADVANCED_MODE, "Advanced Mode"},
    {IDS_COM_INIT_ERROR, "Error at the initialization of the COM library. Error 0x%X. This configuration tool will close."},
    {IDS_DOM_INIT_ERROR, "Error at the initialization of the DOMDocument. Error 0x%X. This configuration tool will close."},
    {IDS_NOT_STAND_ALONE, "This tool is not a stand alone tool. This tool needs to be launched from Merin environment. "
                          "This Tarvic will shut down immediately."},
    {IDS_FILE_READ_ONLY, "The file %s is inaccessible.\nCheck if the read only attribute is not set."},
    {IDS_NO_RIGHTS, "This Tarvic can not access to registry. Please connect you as administrator on your PC."},
    {IDS_HOST_MUTEX_ERROR, "Error. The semaphore %s defined TPL_IN.XML could not be opened. This Tarvic will shut down "
                           "immediately."},
    {IDS_SECOND_INSTANCE, "The previous instance of the Tarvic must be closed by user before launching new one."},
    {IDS_APP_TITLE, "Tarvic"},
    {IDS_LEVEL_ERROR, "Error        "},
    {IDS_LEVEL_WARNING, "Warning      "},
    {IDS_LEVEL_INFORMATION, "Information  "},
    {IDS_LEVEL_DEBUG, "Debug        "},
    {IDS_LOGGER_FILE_ERROR, "LOGGER File Error : Logger File closed"},
    {IDS_CATALOGUE_NOT_OPENED, "Impossible to open the file %s."},
    {IDS_CATALOGUE_BAD_CHANNELS, "The parameter number_of_channel in EIP_Consoleinfo.xml cannot exceed 10."},
    {IDS_CATALOGUE_BAD_MAX_BOARDS, "The parameter max_number_of_configured_boards in EIP_Consoleinfo.xml cannot exceed 9."},
    {IDS_CATALOGUE_OUT_OF_RANGE, "Error reading EIP_Consoleinfo.xml file: the value %s of %s in element %s is out of "
                                 "range."},
    {IDS_SETTINGS_WRITE_ERROR, "Error writing configuration.ini."},
    {IDS_SETTINGS_OLDER, "The configuration file has a version (version %s service pack %d) older than the current "
                         "version (version %s service pack %d)."},
    {IDS_SETTINGS_NEWER, "The configuration file has a version (version %s service pack %d) newer than the current "
                         "version (version %s service pack %d)."},
    {IDS_SETTINGS_NEWER_BOX, "The configuration has been created with a more recent version of the Tarvic. Click on OK "
                             "to create a new configuration or select another configuration."},
    {IDS_SETTINGS_PLC_DIFFERS, "PLC type found the configuration and PLC type from Merin are different."},
    {IDS_BOARD_NUMBER_WRITE_ERROR, "Error writing %s in DescCnf.ini."},
};

// French texts for the same ids, in the same order as the English table. Each translation keeps
// the placeholders of its English entry in the same order. The level labels keep the 13-character
// width: "Erreur" and "Alerte" each get 7 trailing spaces.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_LIBRARY_NOT_LOADED, "Erreur : %s n'est pas chargée !"},
    {IDS_SAVE_MODIFICATIONS, "Enregistrer les modifications ?"},
    {IDS_FUNCTION_NOT_FOUND, "La fonction %s est introuvable dans %s !"},
    {IDS_CANNOT_LOAD, "Impossible de charger "},
    {IDS_INITDLL_ERROR, "Erreur InitDLL !"},
    {IDS_OPENING_MODE, "Mode d'ouverture : %s."},
    {IDS_HELP_ID_NOT_FOUND, "L'identifiant d'aide %s est introuvable dans consoleinfo.xml."},
    {IDS_HELP_NOT_OPENED, "Impossible d'ouvrir %s."},
    {IDS_CONFIG_LOADED, "Configuration chargée\n"},
    {IDS_CONFIG_DIR_NOT_CREATED, "Impossible de créer le répertoire de configuration %s. Erreur %lu."},
    {IDS_NORMAL_MODE, "Mode normal"},
    {IDS_ADVANCED_MODE, "Mode avancé"},
    {IDS_COM_INIT_ERROR, "Erreur à l'initialisation de la bibliothèque COM. Erreur 0x%X. Cet outil de configuration va "
                         "se fermer."},
    {IDS_DOM_INIT_ERROR, "Erreur à l'initialisation du DOMDocument. Erreur 0x%X. Cet outil de configuration va se "
                         "fermer."},
    {IDS_NOT_STAND_ALONE, "Cet outil n'est pas autonome. Il doit être lancé depuis l'environnement Merin. Tarvic va "
                          "s'arrêter immédiatement."},
    {IDS_FILE_READ_ONLY, "Le fichier %s est inaccessible.\nVérifiez que l'attribut lecture seule n'est pas positionné."},
    {IDS_NO_RIGHTS, "Tarvic ne peut pas accéder à la base de registre. Connectez-vous en administrateur sur votre PC."},
    {IDS_HOST_MUTEX_ERROR, "Erreur. Le sémaphore %s défini dans TPL_IN.XML n'a pas pu être ouvert. Tarvic va s'arrêter "
                           "immédiatement."},
    {IDS_SECOND_INSTANCE, "L'instance précédente de Tarvic doit être fermée par l'utilisateur avant d'en lancer une "
                          "nouvelle."},
    {IDS_APP_TITLE, "Tarvic"},
    {IDS_LEVEL_ERROR, "Erreur       "},
    {IDS_LEVEL_WARNING, "Alerte       "},
    {IDS_LEVEL_INFORMATION, "Information  "},
    {IDS_LEVEL_DEBUG, "Debug        "},
    {IDS_LOGGER_FILE_ERROR, "Erreur de fichier du LOGGER : fichier du logger fermé"},
    {IDS_CATALOGUE_NOT_OPENED, "Impossible d'ouvrir le fichier %s."},
    {IDS_CATALOGUE_BAD_CHANNELS, "Le paramètre number_of_channel de EIP_Consoleinfo.xml ne peut pas dépasser 10."},
    {IDS_CATALOGUE_BAD_MAX_BOARDS, "Le paramètre max_number_of_configured_boards de EIP_Consoleinfo.xml ne peut pas "
                                   "dépasser 9."},
    {IDS_CATALOGUE_OUT_OF_RANGE, "Erreur de lecture du fichier EIP_Consoleinfo.xml : la valeur %s de %s dans l'élément "
                                 "%s est hors limites."},
    {IDS_SETTINGS_WRITE_ERROR, "Erreur d'écriture de configuration.ini."},
    {IDS_SETTINGS_OLDER, "Le fichier de configuration a une version (version %s service pack %d) plus ancienne que la "
                         "version courante (version %s service pack %d)."},
    {IDS_SETTINGS_NEWER, "Le fichier de configuration a une version (version %s service pack %d) plus récente que la "
                         "version courante (version %s service pack %d)."},
    {IDS_SETTINGS_NEWER_BOX, "La configuration a été créée avec une version plus récente de Tarvic. Cliquez sur OK pour "
                             "créer une nouvelle configuration ou choisissez une autre configuration."},
    {IDS_SETTINGS_PLC_DIFFERS, "Le type d'automate de la configuration et celui de Merin sont différents."},
    {IDS_BOARD_NUMBER_WRITE_ERROR, "Erreur d'écriture de %s dans DescCnf.ini."},
};

// The adjacent literals join into one string, which is the page stored under IDR_HTML_NO_HELP.
const char kNoHelpPage[] = "<html><head><title>Tarvic</title></head><body><p>The help of Tarvic is not "
                           "installed.</p></body></html>";

// The last field is the page's byte length: sizeof counts the terminating NUL, so subtracting 1
// leaves only the HTML text. The count passed to AddData follows the size of this array, so new
// entries need no other change.
const ST_DATA_RESOURCE kData[] = {
    {IDR_HTML_NO_HELP, RT_HTML, kNoHelpPage, sizeof kNoHelpPage - 1},
};

}

// The first call constructs the bundle. Function-local statics are initialized once, even when
// several threads make that first call at the same time.
CResourceBundle& ConsoleResources()
{
    // The arrays handed over here have static storage, so they stay valid for the bundle's whole
    // life.
    static CResourceBundle bundle("Tarvic", kEnglish, kFrench);
    // The comma expression runs AddData inside a second static's initializer, so the data is added
    // once, right after the bundle is built, with no separate flag. The bool exists only to hold
    // that initializer, and the void cast silences the unused-variable warning. Here the count
    // sizeof kData / sizeof kData[0] is 1.
    static bool bData = (bundle.AddData(kData, sizeof kData / sizeof kData[0]), true);
    (void)bData;
    return bundle;
}

CString LoadConsoleString(UINT nId)
{
    CString strText;
    // The result of LoadString is not checked, so an unknown id leaves strText as constructed: an
    // empty CString.
    ConsoleResources().LoadString(nId, strText);
    return strText;
}
