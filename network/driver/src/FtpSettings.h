// The FTP account of the module: settings of the registry store, never built into the code.
#pragma once

#include <string>

namespace nethra {

// Key and value names under HKEY_LOCAL_MACHINE.
constexpr const char* kFtpSettingsKey = "SOFTWARE\\Tarvic\\1.0\\Nethra";
constexpr const char* kFtpUserValue = "FtpUser";
constexpr const char* kFtpPasswordValue = "FtpPassword";

// False when the store or a value is missing: the upload then fails without trying a login.
bool ReadFtpCredentials(std::string& rstrUser, std::string& rstrPassword);

} // namespace nethra
