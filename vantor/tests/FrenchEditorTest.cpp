// The French edition's editor pages: the same ids with French texts, and the
// address control under the edition's own window class.
#include "EditorFixture.h"

#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamValue.h"

namespace {

class FrenchEditorTest : public EditorFixture
{
};

TEST_F(FrenchEditorTest, PagesAndTipsAreFrench)
{
    // SetAt hands the new parameter to m_root and returns it as the typed pointer, which is then
    // used to give the parameter a value before its editor runs.
    auto* pName = m_root.SetAt("NAME", new CAppParamValue("Nom de station"));
    pName->SetValue(CString("plc-1"));
    CAppSheet sheet;
    // The checks sit in the lambda given to Run with the sheet. Each lambda ends by pressing OK on
    // the sheet, after a picture is saved.
    Run(pName, sheet, [&] {
        EXPECT_EQ("Paramètre", Text(Item(sheet, 13524)));
        EXPECT_EQ("Nom :", Text(Item(sheet, 13523)));
        EXPECT_EQ("Réglage", Text(Item(sheet, 13514)));
        EXPECT_EQ("Valeur :", Text(Item(sheet, 13526)));
        EXPECT_EQ("Entrez une chaîne de caractères pour modifier la valeur du paramètre.",
                  std::string(Link(sheet)->OnUserToolTips(13605).GetString()));
        SaveShot(sheet, "editor-string-fr");
        sheet.OnClickOK();
    });

    auto* pAddress = m_root.SetAt("IP", new CAppParamAddress("Adresse IP"));
    CByteArray arrDefault;
    for (int n : {10, 0, 0, 1})
        arrDefault.Add(static_cast<BYTE>(n));
    pAddress->SetDefaultValue(arrDefault);
    CAppSheet second;
    Run(pAddress, second, [&] {
        // The address field must be of the edition's mask-address control class, not just any
        // control under id 13551.
        EXPECT_NE(nullptr, Ctrl<CAppMaskAddrCtl>(second, 13551));
        EXPECT_EQ("Défaut :", Text(Item(second, 13518)));
        EXPECT_EQ(" 10.  0.  0.  1", Text(Item(second, 13501)));
        SaveShot(second, "editor-address-fr");
        second.OnClickOK();
    });
}

} // namespace
