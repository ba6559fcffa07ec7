// A database file made of the given records, for the tests that read the installed databases.
#pragma once

#include "data/LocationFile.h"
#include "data/LocationRecord.h"

#include <string>
#include <vector>

inline void WriteWdb(const std::string& path,
                     const std::vector<norvanta::TLocationRecord>& records) {
    norvanta::TLocationFile file = norvanta::TLocationFile::Create(path);
    for (const auto& r : records)
        file.Append(r);
    file.Close();
}
