// The texts of the configuration-file writer, in English and French.
#include "common/CnfResource.h"

namespace {

// Each table maps a text id to its message; both languages hold the same ids.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_CNF_ERROR_CODE, "Error %s: %d"},
    {IDS_CNF_TIME_TICK, "Error in Priority Time_tick calcul. Please change the connection timing parameters."},
    {IDS_CNF_FILE_TOO_BIG,
        "Error during the saving of the configuration. A configuration file is bigger than 64 Ko."},
};

const ST_STRING_RESOURCE kFrench[] = {
    {IDS_CNF_ERROR_CODE, "Erreur %s : %d"},
    {IDS_CNF_TIME_TICK,
        "Erreur dans le calcul de Priority Time_tick. Veuillez modifier les paramètres de temps de la connexion."},
    {IDS_CNF_FILE_TOO_BIG,
        "Erreur pendant la sauvegarde de la configuration. Un fichier de configuration dépasse 64 Ko."},
};

// The bundle is built once on first use from the two tables under its resource name.
const CResourceBundle& CnfResources()
{
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.cnf", kEnglish, kFrench);
    return s_bundle;
}

} // namespace

// An id the bundle cannot resolve gives an empty string rather than a failure.
CString LoadCnfString(UINT nId)
{
    CString strText;
    if (!CnfResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}
