#pragma once
// Well-known folders. The all-users application-data folder is where diagnostic reports go; on Linux
// it is /var/tmp (shared by all users and kept across restarts) unless a program chooses another.
#include <string>

namespace velodra {

std::string CommonAppDataFolder();
// Replaces the folder for this process (tests point it at a folder of their own); empty restores it.
void SetCommonAppDataFolder(const std::string& AFolder);

} // namespace velodra
