// The texts of the EtherNet/IP rules, in English and French.
#include "user/RuleResource.h"

#include "platform/Resource.h"

namespace {

// Each entry pairs an ID with its English text. The builder errors and the TCP/IP modes take the
// base ID plus an offset, so a numeric code picks its text directly: builder code 3 looks up
// IDS_RULE_BUILDER_ERROR0 + 3, "Incoherent block file contents." The %s, %lu and %d specifiers
// must match the arguments that the caller formats the loaded text with.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_RULE_CAUTION, "Caution!\n\n"},
    {IDS_RULE_SAME_IP, " Two devices must not have the same IP address."},
    {IDS_RULE_SAME_NAME, " Two devices must not have the same device name."},
    {IDS_RULE_SAVE_QUESTION, "Do you want to save your configuration?"},
    {IDS_RULE_BAD_ADDRESS, "The configuration tool has detected incorrect address:"},
    {IDS_RULE_EDS_NOT_FOUND, "The EDS %s is not found."},
    {IDS_RULE_CONFIG_MODULE, "Configuration Module"},
    {IDS_RULE_OUTPUT_MODULE, "Output Module"},
    {IDS_RULE_INPUT_MODULE, "Input Module"},
    {IDS_RULE_PARAM_NOT_FOUND, "%s parameter not found in %s.\n"},
    {IDS_RULE_TCPIP_STATIC, "TCP/IP: Static"},
    {IDS_RULE_TCPIP_STATIC + 1, "TCP/IP: Flash Memory"},
    {IDS_RULE_TCPIP_STATIC + 2, "TCP/IP: BOOTP"},
    {IDS_RULE_SLOT_TAKEN, "Slot taken by the module %s"},
    {IDS_RULE_CANNOT_CREATE, "Impossible to create %s file. Error %lu. %s"},
    {IDS_RULE_BUILDER_ERROR0 + 0, "No error found."},
    {IDS_RULE_BUILDER_ERROR0 + 1, "Error opening a block file."},
    {IDS_RULE_BUILDER_ERROR0 + 2, "Error reading a block file."},
    {IDS_RULE_BUILDER_ERROR0 + 3, "Incoherent block file contents."},
    {IDS_RULE_BUILDER_ERROR0 + 4, "Impossible to create binary file on disk."},
    {IDS_RULE_BUILDER_ERROR0 + 5, "Error writing in binary file."},
    {IDS_RULE_BUILDER_ERROR0 + 6, "Error reading binary file."},
    {IDS_RULE_BUILDER_ERROR0 + 7,
     "The binary file size must not be superior to 64 Ko. Reduce your configuration and retry to save."},
    {IDS_RULE_EDS_DIR_FAILED,
     "Error, Impossible to create %s directory. EDS associated with your project will not saved."},
    {IDS_RULE_EDS_COPY_FAILED,
     "Error, EDS associated with your project could not be backed up inside the Merin Pro project. Impossible to "
     "copy file from %s to %s directory."},
    {IDS_RULE_EDS_PLACE_FAILED,
     "Error, the %s directory cannot be put in place: %s."},
    {IDS_RULE_ERRORS_1, "Slot%s_Target_Error_Codes"},
    {IDS_RULE_ERRORS_0, "Slot%s_Target_Error_Codes_0"},
    {IDS_RULE_ERRORS_0B, "Slot%s_Target_Error_Codes_1"},
    {IDS_RULE_RESERVED, "Slot%s_Reserved"},
    {IDS_RULE_LIBRARY_REBUILT,
     "The damaged device library catalogue %s was set aside as %s and made again from the EDS files of the "
     "library folder: %d entries."},
};

// The French table lists the same IDs in the same order as kEnglish. Each entry keeps the English
// specifiers in the same sequence, so one set of format arguments fits either language. The four
// Slot%s_ entries are identical in both tables.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_RULE_CAUTION, "Attention !\n\n"},
    {IDS_RULE_SAME_IP, " Deux équipements ne doivent pas avoir la même adresse IP."},
    {IDS_RULE_SAME_NAME, " Deux équipements ne doivent pas avoir le même nom."},
    {IDS_RULE_SAVE_QUESTION, "Voulez-vous enregistrer votre configuration ?"},
    {IDS_RULE_BAD_ADDRESS, "L'outil de configuration a détecté une adresse incorrecte :"},
    {IDS_RULE_EDS_NOT_FOUND, "L'EDS %s est introuvable."},
    {IDS_RULE_CONFIG_MODULE, "Module de configuration"},
    {IDS_RULE_OUTPUT_MODULE, "Module de sortie"},
    {IDS_RULE_INPUT_MODULE, "Module d'entrée"},
    {IDS_RULE_PARAM_NOT_FOUND, "Paramètre %s introuvable dans %s.\n"},
    {IDS_RULE_TCPIP_STATIC, "TCP/IP : Statique"},
    {IDS_RULE_TCPIP_STATIC + 1, "TCP/IP : Mémoire Flash"},
    {IDS_RULE_TCPIP_STATIC + 2, "TCP/IP : BOOTP"},
    {IDS_RULE_SLOT_TAKEN, "Emplacement pris par le module %s"},
    {IDS_RULE_CANNOT_CREATE, "Impossible de créer le fichier %s. Erreur %lu. %s"},
    {IDS_RULE_BUILDER_ERROR0 + 0, "Aucune erreur."},
    {IDS_RULE_BUILDER_ERROR0 + 1, "Erreur à l'ouverture d'un fichier de blocs."},
    {IDS_RULE_BUILDER_ERROR0 + 2, "Erreur de lecture d'un fichier de blocs."},
    {IDS_RULE_BUILDER_ERROR0 + 3, "Contenu de fichier de blocs incohérent."},
    {IDS_RULE_BUILDER_ERROR0 + 4, "Impossible de créer le fichier binaire sur le disque."},
    {IDS_RULE_BUILDER_ERROR0 + 5, "Erreur d'écriture du fichier binaire."},
    {IDS_RULE_BUILDER_ERROR0 + 6, "Erreur de lecture du fichier binaire."},
    {IDS_RULE_BUILDER_ERROR0 + 7,
     "La taille du fichier binaire ne doit pas dépasser 64 Ko. Réduisez votre configuration et enregistrez à nouveau."},
    {IDS_RULE_EDS_DIR_FAILED,
     "Erreur, impossible de créer le répertoire %s. Les EDS associés à votre projet ne seront pas enregistrés."},
    {IDS_RULE_EDS_COPY_FAILED,
     "Erreur, les EDS associés à votre projet n'ont pas pu être sauvegardés dans le projet Merin Pro. Impossible de "
     "copier le fichier de %s vers le répertoire %s."},
    {IDS_RULE_EDS_PLACE_FAILED,
     "Erreur, le répertoire %s ne peut pas être mis en place : %s."},
    {IDS_RULE_ERRORS_1, "Slot%s_Target_Error_Codes"},
    {IDS_RULE_ERRORS_0, "Slot%s_Target_Error_Codes_0"},
    {IDS_RULE_ERRORS_0B, "Slot%s_Target_Error_Codes_1"},
    {IDS_RULE_RESERVED, "Slot%s_Reserved"},
    {IDS_RULE_LIBRARY_REBUILT,
     "Le catalogue endommagé de la bibliothèque d'équipements %s a été mis de côté sous le nom %s et refait à "
     "partir des fichiers EDS du répertoire de la bibliothèque : %d entrées."},
};

} // namespace

// Looks nId up in the bundle built from the two tables and returns its text, or an empty string
// when the lookup fails.
CString LoadRuleString(unsigned nId)
{
    // The function-local static is built once, on the first call, and is then shared by every
    // later call. The tables it is given are namespace-scope arrays, so they outlive it.
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.rules", kEnglish, kFrench);
    CString strText;
    // On failure, whatever LoadString left in strText is discarded, so a missing ID gives an empty
    // string.
    if (!s_bundle.LoadString(nId, strText))
        strText.Empty();
    // Callers that pass the result to a formatter get an empty format when the ID is unknown.
    return strText;
}
