// The texts of the channel listing, in English and French.
#include "common/ListingResource.h"

namespace {

const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_LST_PRODUCT_NAME, "Product Name"},
    {IDS_LST_CONFIG_SETTING, "     Configuration Setting\r\n"},
    {IDS_LST_CONNECTION, "Connection "},
    {IDS_LST_DEVICE, "Device"},
    {IDS_LST_STOPPED, "The listing of the channel stopped early: %s"},
};

const ST_STRING_RESOURCE kFrench[] = {
    {IDS_LST_PRODUCT_NAME, "Nom du produit"},
    {IDS_LST_CONFIG_SETTING, "     Paramètres de configuration\r\n"},
    {IDS_LST_CONNECTION, "Connexion "},
    {IDS_LST_DEVICE, "Equipement"},
    {IDS_LST_STOPPED, "Le listing de la voie s'est arrêté avant la fin : %s"},
};

const CResourceBundle& ListingResources()
{
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.listing", kEnglish, kFrench);
    return s_bundle;
}

} // namespace

CString LoadListingString(UINT nId)
{
    CString strText;
    if (!ListingResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}
