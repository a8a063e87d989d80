// EDS texts for the device library tests: an adapter with connections and
// assemblies, a modular adapter with ten racks, a rack module, a chassis, and
// any identity or product name (revisions of one product, texts with "&",
// quotes and "<").
#pragma once

#include <cstdio>
#include <string>

// Identity and shape of one generated EDS text. The defaults give an adapter with vendor 1, type
// 12, code 37 and revision 1.1. Each test changes only the fields it needs before calling EdsText.
struct ST_EDS_FIXTURE
{
    unsigned nVendor = 1;
    unsigned nType = 12;
    unsigned nCode = 37;
    unsigned nMajor = 1;
    unsigned nMinor = 1;
    std::string strProdName = "Adapter";
    std::string strVendName = "Maker";
    std::string strFileRevision = "1.0";
    std::string strProdTypeStr = "Communications Adapter";
    std::string strCatalog = "CAT-1";
    // Picks the sections appended after [Device]: an adapter with a connection, ten racks, a
    // single-rack module, or a chassis that only counts its slots.
    enum EN_KIND { ADAPTER, MODULAR_ADAPTER, MODULE, CHASSIS } nKind = ADAPTER;
};

// Builds [File], then [Device] from the fields, then the sections for the kind. Strings go between
// quotes exactly as given, with no escaping.
inline std::string EdsText(const ST_EDS_FIXTURE& f)
{
    // snprintf stops at the buffer's end, so a [Device] section longer than 511 characters would
    // be cut short.
    char szDevice[512];
    std::snprintf(szDevice, sizeof(szDevice),
        "[Device]\n VendCode = %u;\n VendName = \"%s\";\n ProdType = %u;\n ProdTypeStr = \"%s\";\n ProdCode = %u;\n MajRev = %u;\n"
        " MinRev = %u;\n ProdName = \"%s\";\n Catalog = \"%s\";\n",
        f.nVendor, f.strVendName.c_str(), f.nType,
        f.strProdTypeStr.c_str(), f.nCode, f.nMajor,
        f.nMinor, f.strProdName.c_str(), f.strCatalog.c_str());
    // strFileRevision is the only [File] value that varies, so two texts of one product can
    // differ, as the .bak copy does in the tests.
    std::string text = "[File]\n DescText = \"fixture\";\n CreateDate = 01-15-2026;\n CreateTime = 09:00:00;\n"
                       " Revision = "
        + f.strFileRevision + ";\n" + szDevice;
    switch (f.nKind) {
    case ST_EDS_FIXTURE::ADAPTER:
        text += "[Device Classification]\n Class1 = EtherNetIP;\n"
                "[Params]\n Param1 = 0,,,0x0000,0xC8,4,\"RPI\",\"us\",\"\",2000,100000,10000;\n"
                "[Assembly]\n Assem100 = \"In\",,,,,, 32,1, 32,2;\n Assem150 = \"Out\",,,,,, 32,3;\n"
                "[Connection Manager]\n Connection1 = 0x04010002, 0x44240405, Param1,8,Assem150, Param1,8,Assem100,"
                " ,, ,, \"Exclusive\", \"h\", \"20 04 24 01 2C 96 2C 64\";\n";
        break;
    case ST_EDS_FIXTURE::MODULAR_ADAPTER:
        text += "[Device Classification]\n Class1 = EtherNetIP;\n[Modular]\n Width = 1, 0;\n";
        // Rack n gets 0x20 + n as its third value: Rack1 has 33 and Rack10 has 42.
        for (int n = 1; n <= 10; ++n)
            text += " Rack" + std::to_string(n) + " = 1, 22, " + std::to_string(0x20 + n) + ", 1, 1, , , , 1, 2, 3;\n";
        break;
    case ST_EDS_FIXTURE::MODULE:
        text += "[Modular]\n Width = 2, 1;\n ExternalID = \"MOD-7\";\n Rack1 = 1, 22, 33, 1, 1, , , , 1, 2, 3;\n";
        break;
    case ST_EDS_FIXTURE::CHASSIS:
        text += "[Modular]\n DefineSlotsInRack = 4;\n";
        break;
    }
    return text;
}
