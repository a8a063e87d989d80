// The texts of the channel listing, in English and French.
#include "common/ListingResource.h"

#include "platform/ui/DialogTemplate.h"

namespace {

// The leading spaces, trailing CRLF and trailing space are part of the listing's layout, so the
// French texts repeat them.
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

// The French titles of the device sections (the other titles are the listing's own fixed words).
const ST_TEMPLATE_TEXT kFrenchTitles[] = {
    {"General", "Général"},
    {"Network", "Réseau"},
};

// The bundle is a function-local static, so it is built at the first lookup and not when the
// module is loaded.
const CResourceBundle& ListingResources()
{
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.listing", kEnglish, kFrench);
    return s_bundle;
}

} // namespace

// Only in French, and only on an exact, case-sensitive match: "Network" becomes "Réseau". Every
// other title, and every title in English, is returned unchanged.
CString ListingTitle(const CString& strTitle)
{
    if (GetResourceLanguage() == LANGUAGE_FRENCH)
        for (const ST_TEMPLATE_TEXT& title : kFrenchTitles)
            if (strTitle == title.pszText)
                return title.pszOther;
    return strTitle;
}

CString LoadListingString(UINT nId)
{
    CString strText;
    // On a failed lookup the text is emptied explicitly, so an unknown id always yields "".
    if (!ListingResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}
