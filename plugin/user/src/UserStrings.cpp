// The texts of the EDS analyser and the number parser, in English and French.
#include "user/UserResource.h"

namespace {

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
};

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
};

} // namespace

const CResourceBundle& UserResources()
{
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.user", kEnglish, kFrench);
    return s_bundle;
}

CString LoadUserString(UINT nId)
{
    CString strText;
    if (!UserResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}
