/*
 * Checks the French edition's fixed names and its French error line, built from the file and
 * parent names set beforehand. The recorder must capture exactly one message. Strings stay French
 * after the resource language is set to English.
 */
#include "vantor/AppLog.h"
#include "vantor/AppTools.h"
#include "vantor/VantorResource.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>

TEST(FrenchEditionTest, SameIdsCarryFrenchTexts)
{
    EXPECT_STREQ(VantorEditionName(), "VantorFR");
    EXPECT_STREQ(VantorMaskAddrClassName(), "MaskAddr16FR");
    CRecordingOutput out;
    CAppLog::SetFileName("a.eds");
    CAppLog::SetParentName("Device");
    CAppLog::DisplayErrorMessage("Bad value.");
    ASSERT_EQ(out.m_messages.size(), 1u);
    EXPECT_EQ(out.m_messages[0].first, "Erreur : Fichier a.eds. Device. Bad value.");
    // The edition's texts do not depend on the language setting.
    SetResourceLanguage(LANGUAGE_ENGLISH);
    EXPECT_EQ(CAppTools::LoadStringA(IDS_APP_EMPTY_DWORD), "Tentative de conversion d'une chaîne vide en dword.");
}
