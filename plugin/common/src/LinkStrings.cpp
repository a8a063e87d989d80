// The texts of the link-window framework, in English and French.
#include "common/LinkResource.h"

namespace {

// Texts with %s are filled by the caller: IDS_LINK_FILE_EXISTS takes the file name, and
// IDS_LINK_COPY_FAILED takes the file and then the reason.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_LINK_EDS_NOT_FOUND, " EDS not found"},
    {IDS_LINK_CHOOSE_DEVICE, "Choose a Device"},
    {IDS_LINK_CHOOSE_DEVICE_HELP, "Choose a device to add in the configuration"},
    {IDS_LINK_NETWORK_DETECTION, "Network Detection"},
    {IDS_LINK_PARAM_LINKED, "This parameter is related to the number of the device.  To modify it, please disable the option \" Link parameters\"."},
    {IDS_LINK_NONE, "None"},
    {IDS_LINK_FILE_EXISTS, "%s already exists in the device library. Replace it?"},
    {IDS_LINK_COPY_FAILED, "The file %s could not be copied into the device library (%s)."},
};

// Each French entry must keep its English twin's id and the same count and order of %s, because
// callers format either language with the same arguments.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_LINK_EDS_NOT_FOUND, " EDS introuvable"},
    {IDS_LINK_CHOOSE_DEVICE, "Choisir un équipement"},
    {IDS_LINK_CHOOSE_DEVICE_HELP, "Choisir un équipement à ajouter dans la configuration"},
    {IDS_LINK_NETWORK_DETECTION, "Détection du réseau"},
    {IDS_LINK_PARAM_LINKED, "Ce paramètre est lié au numéro de l'équipement.  Pour le modifier, désactivez l'option \" Lier les paramètres\"."},
    {IDS_LINK_NONE, "Aucun"},
    {IDS_LINK_FILE_EXISTS, "%s existe déjà dans la bibliothèque d'équipements. Le remplacer ?"},
    {IDS_LINK_COPY_FAILED, "Le fichier %s n'a pas pu être copié dans la bibliothèque d'équipements (%s)."},
};

// Both tables are joined under one bundle name, and the anonymous namespace leaves LinkLoadString
// as the only way in.
CResourceBundle g_linkResources("Tarvic_VidaziduVAdu.link", kEnglish, kFrench);

} // namespace

CString LinkLoadString(UINT nId)
{
    CString strText;
    g_linkResources.LoadString(nId, strText);
    return strText;
}
