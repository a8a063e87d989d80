// Every deliverable's dialog templates as installed (the program, the plug-in it loads, the libraries): each
// function that registers templates run alone, what it registered read back by owner. Two functions of one
// owner that register one id differently would replace each other's template, whichever window came first;
// ids shared by two owners are theirs each, and each owner finds its own.
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include "tarvic/DrawnTexts.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

void EnsureApp()
{
    tarvic::TestApplication("template_owners_tests");
}

std::string ModuleOf(HINSTANCE hModule)
{
    const CString strFile = GetModuleFileName(hModule);
    return strFile.Mid(strFile.ReverseFind('/') + 1).GetString();
}

// What a template shows, to tell two registrations apart.
std::string Describe(const ST_DLG_TEMPLATE& tpl)
{
    std::string str = "\"" + std::string(tpl.strTitle.GetString()) + "\" " + std::to_string(tpl.cx) + "x" +
                      std::to_string(tpl.cy) + ", " + std::to_string(tpl.items.size()) + " controls";
    for (const ST_DLG_ITEM& item : tpl.items)
        str += std::string(" ") + std::to_string(item.nID) + ":" + item.strClass.GetString() + ":\"" +
               item.strText.GetString() + "\"";
    return str;
}

} // namespace

// In a process of its own: each function registers its templates once per process and the plug-in stays.
TEST(TemplateOwnersTest, NoTwoRegistrationsOfOneOwnerShareAnId)
{
    EnsureApp();
    SetResourceLanguage(LANGUAGE_ENGLISH);
    void* hPlugin = dlopen(TARVIC_REAL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(hPlugin, nullptr) << dlerror();
    const std::vector<CTemplateSource::PFN_REGISTER> sources = CTemplateSource::GetAll();
    // (owner, id) -> the first function's template and the function's place in the list.
    std::map<std::pair<HINSTANCE, UINT>, std::pair<std::string, size_t>> seen;
    std::map<HINSTANCE, int> counts;
    std::string strClashes;
    for (size_t i = 0; i < sources.size(); ++i) {
        CDialogTemplates::Clear();
        sources[i]();
        for (const CTemplateSource::ST_KEY& key : CTemplateSource::GetTemplates()) {
            ST_DLG_TEMPLATE tpl;
            ASSERT_TRUE(CDialogTemplates::Find(key.hOwner, key.nID, tpl));
            const std::string strTemplate = Describe(tpl);
            const auto [it, bNew] = seen.try_emplace({key.hOwner, key.nID}, strTemplate, i);
            if (bNew)
                ++counts[key.hOwner];
            // The same template registered again (a window that needs another's) is no clash.
            else if (it->second.first != strTemplate)
                strClashes += "\n  " + ModuleOf(key.hOwner) + ", template " + std::to_string(key.nID) + ": function " +
                              std::to_string(it->second.second) + " registers " + it->second.first + "; function " +
                              std::to_string(i) + " registers " + strTemplate;
        }
    }
    EXPECT_EQ(strClashes, "");
    // The program's, the plug-in's and the library's templates were all read.
    const HINSTANCE hProgram = AfxGetThisInstance();
    const HINSTANCE hPluginModule = AfxGetModuleInstance(dlsym(hPlugin, "InitDLL"));
    EXPECT_GT(counts[hProgram], 10);
    EXPECT_GT(counts[hPluginModule], 10) << "the plug-in's templates";
    EXPECT_GE(counts.size(), 4u) << "the program, the plug-in, the library and the Configuration Manager";

    // All registered together (but those registered once per process), each owner finds its own of a
    // shared id: the plug-in's EDS File page and the library's tree value page.
    CDialogTemplates::Clear();
    CTemplateSource::RunAll();
    for (const CTemplateSource::ST_KEY& key : CTemplateSource::GetTemplates()) {
        ST_DLG_TEMPLATE tpl;
        ASSERT_TRUE(CDialogTemplates::Find(key.hOwner, key.nID, tpl));
        const auto it = seen.find({key.hOwner, key.nID});
        ASSERT_NE(it, seen.end()) << ModuleOf(key.hOwner) << ", template " << key.nID;
        EXPECT_EQ(Describe(tpl), it->second.first) << ModuleOf(key.hOwner) << ", template " << key.nID;
    }
    ST_DLG_TEMPLATE tpl;
    ASSERT_TRUE(CDialogTemplates::Find(hPluginModule, 13606, tpl));
    EXPECT_STREQ(tpl.strTitle.GetString(), "EDS File");
    EXPECT_GE(CDialogTemplates::GetOwners(13606).size(), 2u);
}
