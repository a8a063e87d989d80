// The texts of the EDS analyser and the number parser, in English and French.
#include "user/UserResource.h"

namespace {

// Pairs each text id with its English text. Most texts are printf-style formats whose placeholders
// the caller fills in a fixed order; for example, IDS_EDS_ERROR_AT_LINE takes a file name, a line
// number and a message as %s, %d and %s. The descriptor-bit texts sit on consecutive ids,
// IDS_PARAM_DESCRIPTOR_BIT0 plus the bit number, so a bit index maps straight to its text: bit 4
// gives IDS_PARAM_DESCRIPTOR_BIT0 + 4, the read-only text. Trailing newlines and spaces are part
// of the messages.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_EDS_WARNING_AT_LINE, "Warning in file %s at line %d : %s \n"},
    {IDS_NUMBER_EMPTY, "Empty value."},
    {IDS_NUMBER_FORMAT, "Format error."},
    {IDS_NUMBER_RANGE, "Range error."},
    {IDS_EDS_NO_LIBRARY_ROOT, "Error. Root Library not found."},
    {IDS_EDS_LIST_NOT_FOUND, "\"%s\" not found in lib_tcp.xml. Bad version of lib_tcp.xml."},
    {IDS_EDS_CANNOT_OPEN, "impossible to open %s file.\n"},
    {IDS_EDS_ERROR_AT_LINE, "Error during %s file analyze line %d. %s \n"},
    {IDS_EDS_TOO_FEW_ARGUMENTS, "The key %s has insufficient number of argument."},
    {IDS_EDS_INIT_FIRST, "The function Init must be called before the function Run."},
    {IDS_EDS_BAD_MODE, "Error bad analyze type in CAnalyzeEDS::Init."},
    {IDS_EDS_UNEXPECTED, "Unexpected error with file %s in the function %s."},
    {IDS_EDS_TYPE_ERROR, "Error during %s file analyze. %s \n"},
    {IDS_EDS_SYNTAX, "Syntax Error"},
    {IDS_EDS_MEMORY, "Memory error."},
    {IDS_EDS_NO_ENUMPAR_PARAM, "No Param associated to %s could be found in the EDS %s."},
    {IDS_EDS_ENUMPAR_NO_PARAMS, "The section EnumPar exists but the section Params is not found."},
    {IDS_EDS_ANGLE_BRACKETS, "The characters > and < are not supported by this Tarvic in the EDS strings. There will be replaced by space character."},
    {IDS_PARAM_FORMAT_NOT_SUPPORTED, "Param: %s. Variable format not supported."},
    {IDS_PARAM_LINK_PATH_SIZE, "\n Warning : %s :  \"LinkPath Size\" does not match string length \"LinkPath\".\n"},
    {IDS_PARAM_FIELD_MISSING, "Field %d is missing.\n"},
    {IDS_PARAM_NOT_A_DWORD, "Param %s: cannot convert field %s in a DWORD."},
    {IDS_PARAM_NO_SIZE, "Cannot get size from parameter %s.\n"},
    {IDS_PARAM_CHECK_FAILED, "The check of the parameter %s returns an error. Please correct this parameter in the EDS and retry your action."},
    {IDS_PARAM_NO_DEFAULT_FIELD, "Error. The number of fields of %s does not contain default value. "},
    {IDS_PARAM_NO_DATA_TYPE, "The required data type of the param %s is not specified. The default data type used will be a DWORD."},
    {IDS_PARAM_DATA_TYPE_NOT_NUMBER, "The required data type of the param %s \"%s\" is not a numeric value. The default data type used will be a DWORD.\n"},
    {IDS_PARAM_FALSE, "FALSE"},
    {IDS_PARAM_TRUE, "TRUE"},
    {IDS_PARAM_KEPT_AS_BYTES, "The data type of the param %s is not edited as a number; its value is kept as bytes."},
    {IDS_PARAM_BAD_HEX_PATH, "The path %s has an unexpected format. Expected format is two adjacent hexadecimal characters separated by a space."},
    {IDS_PARAM_DESCRIPTOR_BIT, "The field %s of the descriptor of the %s is not supported."},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 0, "\"supports settable path\" bit 0"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 1, "\"supports enumerated strings\" bit 1"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 2, "\"supports scaling\" bit 2"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 3, "\"supports scaling links\" bit 3"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 4, "\"read only\" bit 4"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 5, "\"monitor\" bit 5"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 6, "\"supports extended precision scaling\" bit 6"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 7, "\"not in a configuration download\" bit 7"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 8, "\"allows all values\" bit 8"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 9, "\"hidden\" bit 9"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 10, "\"indirect parameter reference\" bit 10"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 11, "\"data type from a parameter\" bit 11"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 12, "\"size from a parameter\" bit 12"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 13, "\"text from a parameter\" bit 13"},
    {IDS_PARAM_ERROR_PREFIX, "File %s. %s. %s"},
    {IDS_PARAM_DEFAULT_ABOVE_TYPE, "Parameter %s. The default value is superior to the maximum value calculated from the parameter type."},
    {IDS_PARAM_DEFAULT_BELOW_TYPE, "Parameter %s. The default value is inferior to the minimum value calculated from the parameter type."},
    {IDS_PARAM_MIN_ABOVE_TYPE, "Parameter %s. The minimum value is superior to the maximum value calculated from the parameter type."},
    {IDS_PARAM_MIN_BELOW_TYPE, "Parameter %s. The minimum value is inferior to the minimum value calculated from the parameter type."},
    {IDS_PARAM_MAX_ABOVE_TYPE, "Parameter %s. The maximum value is superior to the maximum value calculated from the parameter type."},
    {IDS_PARAM_MAX_BELOW_TYPE, "Parameter %s. The maximum value is inferior to the minimum value calculated from the parameter type."},
};

// Holds the French texts for the same ids in the same order as the English table. Every text keeps
// the placeholders of its English counterpart in the same sequence, so the arguments a caller
// passes fit either language. IDS_PARAM_FALSE and IDS_PARAM_TRUE read the same in both tables. The
// two tables match id for id, so a text added to one needs a counterpart in the other with the
// same placeholders.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_EDS_WARNING_AT_LINE, "Avertissement dans le fichier %s à la ligne %d : %s \n"},
    {IDS_NUMBER_EMPTY, "Valeur vide."},
    {IDS_NUMBER_FORMAT, "Erreur de format."},
    {IDS_NUMBER_RANGE, "Valeur hors limites."},
    {IDS_EDS_NO_LIBRARY_ROOT, "Erreur. Racine de la bibliothèque introuvable."},
    {IDS_EDS_LIST_NOT_FOUND, "\"%s\" introuvable dans lib_tcp.xml. Mauvaise version de lib_tcp.xml."},
    {IDS_EDS_CANNOT_OPEN, "impossible d'ouvrir le fichier %s.\n"},
    {IDS_EDS_ERROR_AT_LINE, "Erreur pendant l'analyse du fichier %s ligne %d. %s \n"},
    {IDS_EDS_TOO_FEW_ARGUMENTS, "La clé %s n'a pas assez d'arguments."},
    {IDS_EDS_INIT_FIRST, "La fonction Init doit être appelée avant la fonction Run."},
    {IDS_EDS_BAD_MODE, "Erreur : mauvais type d'analyse dans CAnalyzeEDS::Init."},
    {IDS_EDS_UNEXPECTED, "Erreur inattendue avec le fichier %s dans la fonction %s."},
    {IDS_EDS_TYPE_ERROR, "Erreur pendant l'analyse du fichier %s. %s \n"},
    {IDS_EDS_SYNTAX, "Erreur de syntaxe"},
    {IDS_EDS_MEMORY, "Erreur mémoire."},
    {IDS_EDS_NO_ENUMPAR_PARAM, "Aucun paramètre associé à %s dans l'EDS %s."},
    {IDS_EDS_ENUMPAR_NO_PARAMS, "La section EnumPar existe mais la section Params est introuvable."},
    {IDS_EDS_ANGLE_BRACKETS, "Les caractères > et < ne sont pas acceptés par ce Tarvic dans les textes EDS. Ils seront remplacés par un espace."},
    {IDS_PARAM_FORMAT_NOT_SUPPORTED, "Param : %s. Format de variable non supporté."},
    {IDS_PARAM_LINK_PATH_SIZE, "\n Avertissement : %s :  \"LinkPath Size\" ne correspond pas à la longueur de \"LinkPath\".\n"},
    {IDS_PARAM_FIELD_MISSING, "Le champ %d manque.\n"},
    {IDS_PARAM_NOT_A_DWORD, "Param %s : impossible de convertir le champ %s en DWORD."},
    {IDS_PARAM_NO_SIZE, "Impossible d'obtenir la taille du paramètre %s.\n"},
    {IDS_PARAM_CHECK_FAILED, "La vérification du paramètre %s renvoie une erreur. Corrigez ce paramètre dans l'EDS et recommencez."},
    {IDS_PARAM_NO_DEFAULT_FIELD, "Erreur. Les champs de %s ne contiennent pas de valeur par défaut. "},
    {IDS_PARAM_NO_DATA_TYPE, "Le type de donnée du paramètre %s n'est pas indiqué. Le type utilisé sera un DWORD."},
    {IDS_PARAM_DATA_TYPE_NOT_NUMBER, "Le type de donnée du paramètre %s \"%s\" n'est pas une valeur numérique. Le type utilisé sera un DWORD.\n"},
    {IDS_PARAM_FALSE, "FALSE"},
    {IDS_PARAM_TRUE, "TRUE"},
    {IDS_PARAM_KEPT_AS_BYTES, "Le type de donnée du paramètre %s n'est pas édité comme un nombre ; sa valeur est gardée en octets."},
    {IDS_PARAM_BAD_HEX_PATH, "Le chemin %s a un format inattendu. Format attendu : deux caractères hexadécimaux accolés séparés par un espace."},
    {IDS_PARAM_DESCRIPTOR_BIT, "Le champ %s du descripteur de %s n'est pas supporté."},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 0, "\"chemin modifiable\" bit 0"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 1, "\"textes énumérés\" bit 1"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 2, "\"mise à l'échelle\" bit 2"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 3, "\"liens de mise à l'échelle\" bit 3"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 4, "\"lecture seule\" bit 4"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 5, "\"surveillance\" bit 5"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 6, "\"mise à l'échelle à précision étendue\" bit 6"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 7, "\"hors téléchargement de configuration\" bit 7"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 8, "\"toutes valeurs permises\" bit 8"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 9, "\"caché\" bit 9"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 10, "\"référence indirecte de paramètre\" bit 10"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 11, "\"type de donnée d'un paramètre\" bit 11"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 12, "\"taille d'un paramètre\" bit 12"},
    {IDS_PARAM_DESCRIPTOR_BIT0 + 13, "\"texte d'un paramètre\" bit 13"},
    {IDS_PARAM_ERROR_PREFIX, "Fichier %s. %s. %s"},
    {IDS_PARAM_DEFAULT_ABOVE_TYPE, "Paramètre %s. La valeur par défaut dépasse le maximum de son type."},
    {IDS_PARAM_DEFAULT_BELOW_TYPE, "Paramètre %s. La valeur par défaut est sous le minimum de son type."},
    {IDS_PARAM_MIN_ABOVE_TYPE, "Paramètre %s. Le minimum dépasse le maximum de son type."},
    {IDS_PARAM_MIN_BELOW_TYPE, "Paramètre %s. Le minimum est sous le minimum de son type."},
    {IDS_PARAM_MAX_ABOVE_TYPE, "Paramètre %s. Le maximum dépasse le maximum de son type."},
    {IDS_PARAM_MAX_BELOW_TYPE, "Paramètre %s. Le maximum est sous le minimum de son type."},
};

} // namespace

// Gives the one bundle that holds both text tables; LoadUserString reads every text through it.
const CResourceBundle& UserResources()
{
    // Constructed once, on the first call, from the bundle name and the two tables; every later
    // call returns the same object.
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.user", kEnglish, kFrench);
    return s_bundle;
}

// Gives the text for nId from the bundle, or an empty string when the bundle has none, so a caller
// cannot tell a missing id from an empty text. The chassis rule, for instance, passes the result
// straight to CheckedFormat as the format, with the file name as its only argument.
CString LoadUserString(UINT nId)
{
    CString strText;
    // Clears whatever LoadString may have left in the string before failing, so a failed lookup
    // always yields empty text.
    if (!UserResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}
