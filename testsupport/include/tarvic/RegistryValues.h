// Writes one value into the test's registry store (the file TARVIC_REGISTRY
// names), creating its key; a refused write fails the calling test.
#pragma once

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <string>

inline void SetTestRegString(const std::string& strKey, const std::string& strName, const std::string& strValue)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(h, strName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                            static_cast<DWORD>(strValue.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

inline void SetTestRegNumber(const std::string& strKey, const std::string& strName, DWORD dwValue)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(h, strName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), 4),
              ERROR_SUCCESS);
    RegCloseKey(h);
}
