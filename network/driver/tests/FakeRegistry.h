/*
 * Declares the FTP account strings that the fake registry's value query hands back.
 */
#pragma once
#include <string>
namespace nethra::test {
extern std::string g_strFtpUser;
extern std::string g_strFtpPassword;
} // namespace nethra::test
