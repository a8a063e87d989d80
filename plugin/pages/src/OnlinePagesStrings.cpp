// The texts of the online pages, in English and French.
#include "pages/OnlinePagesResource.h"

namespace {

const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_DIAG_NO_CONNECTION, "No configured connection"},
    {IDS_DIAG_CNX_STAT_FAILED, "Impossible to get informations from the connection %s. Error %d."},
    {IDS_DIAG_CNX_DATA_FAILED, "Impossible to read data from the connection %s. Error %d."},
    {IDS_DIAG_LOCAL_SLAVE, "Local Slave"},
    {IDS_DIAG_SLAVE_STAT_FAILED, "Impossible to get informations from the local slave. Error %d."},
    {IDS_DIAG_SLAVE_DATA_FAILED, "Impossible to read data from the local slave. Error %d."},
    {IDS_DIAG_IO_DATA, "IO Data"},
    {IDS_DIAG_RESET_FAILED, "Impossible to reset diagnostic counters. Error %lu."},
    {IDS_DIAG_COUNTERS_FAILED,
     "Impossible to change refresh state of the production/consumption counters. Error %lu."},
    {IDS_DIAG_NO_SLAVE_ID, "Error. Local slave identifier not found"},
    {IDS_DIAG_PAGE_TITLE, "Diagnostic"},
    {IDS_DIAG_GROUP_STATUS, "Status"},
    {IDS_DIAG_REFRESH_500, "Refresh Every 500 ms"},
    {IDS_DIAG_GROUP_COUNTERS, "Production/Consumption Counters :"},
    {IDS_DIAG_COUNTERS_REFRESH, "Refresh"},
    {IDS_DIAG_COUNTERS_RESET, "Reset"},
    {IDS_DIAG_NO_INFO, "No informations on this node."},
    {IDS_DIAG_GROUP_INPUT, "Input"},
    {IDS_DIAG_GROUP_OUTPUT, "Output"},
    {IDS_DIAG_LENGTH, "Length (bytes) :"},
    {IDS_DIAG_STATUS, "Status :"},
};

const ST_STRING_RESOURCE kFrench[] = {
    {IDS_DIAG_NO_CONNECTION, "Aucune connexion configurée"},
    {IDS_DIAG_CNX_STAT_FAILED, "Impossible d'obtenir les informations de la connexion %s. Erreur %d."},
    {IDS_DIAG_CNX_DATA_FAILED, "Impossible de lire les données de la connexion %s. Erreur %d."},
    {IDS_DIAG_LOCAL_SLAVE, "Esclave local"},
    {IDS_DIAG_SLAVE_STAT_FAILED, "Impossible d'obtenir les informations de l'esclave local. Erreur %d."},
    {IDS_DIAG_SLAVE_DATA_FAILED, "Impossible de lire les données de l'esclave local. Erreur %d."},
    {IDS_DIAG_IO_DATA, "Données E/S"},
    {IDS_DIAG_RESET_FAILED, "Impossible de remettre à zéro les compteurs de diagnostic. Erreur %lu."},
    {IDS_DIAG_COUNTERS_FAILED,
     "Impossible de changer l'état de rafraîchissement des compteurs de production/consommation. Erreur %lu."},
    {IDS_DIAG_NO_SLAVE_ID, "Erreur. Identificateur de l'esclave local introuvable"},
    {IDS_DIAG_PAGE_TITLE, "Diagnostic"},
    {IDS_DIAG_GROUP_STATUS, "Etat"},
    {IDS_DIAG_REFRESH_500, "Rafraîchir toutes les 500 ms"},
    {IDS_DIAG_GROUP_COUNTERS, "Compteurs de production/consommation :"},
    {IDS_DIAG_COUNTERS_REFRESH, "Rafraîchir"},
    {IDS_DIAG_COUNTERS_RESET, "RAZ"},
    {IDS_DIAG_NO_INFO, "Aucune information sur ce noeud."},
    {IDS_DIAG_GROUP_INPUT, "Entrées"},
    {IDS_DIAG_GROUP_OUTPUT, "Sorties"},
    {IDS_DIAG_LENGTH, "Longueur (octets) :"},
    {IDS_DIAG_STATUS, "Etat :"},
};

const CResourceBundle& OnlineResources()
{
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.online", kEnglish, kFrench);
    return s_bundle;
}

} // namespace

CString LoadOnlineString(UINT nId)
{
    CString strText;
    if (!OnlineResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}
