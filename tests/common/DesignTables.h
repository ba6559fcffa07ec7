// Yearly design-conditions tables made for a test: stations in the 2013 layout (the fixture's
// seven header rows) or in the one-header 2021 layout, each row from the values it names.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace norvanta::test {

using TStationValues = std::map<std::string, std::string>;

inline std::string FixtureText(const std::string& name) {
    std::ifstream in(std::string(NORVANTA_FIXTURES) + "/weather/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rows of `columns` from `stations`: the value each names, `otherwise` in every other column.
inline std::string TableRows(const std::vector<std::string>& columns,
                             const std::vector<TStationValues>& stations,
                             const std::string& otherwise) {
    std::string out;
    for (const auto& station : stations) {
        std::string line;
        for (size_t c = 0; c < columns.size(); ++c) {
            auto it = station.find(columns[c]);
            line += (c ? "," : "") + (it == station.end() ? otherwise : it->second);
        }
        out += line + "\r\n";
    }
    return out;
}

// A table in the 2013 layout, "0" in every column a station does not name.
inline std::string Table2013(const std::vector<TStationValues>& stations) {
    const std::string fixture = FixtureText("table-2013.csv");
    size_t at = 0;
    for (int i = 0; i < 7; ++i)
        at = fixture.find('\n', at) + 1;
    const size_t names = fixture.rfind('\n', at - 2) + 1;
    std::vector<std::string> columns;
    std::stringstream row(fixture.substr(names, at - names));
    for (std::string name; std::getline(row, name, ',');) {
        while (!name.empty() && (name.back() == '\r' || name.back() == ' '))
            name.pop_back();
        columns.push_back(name);
    }
    return fixture.substr(0, at) + TableRows(columns, stations, "0");
}

// A table in the 2021 layout, "N/A" in every column a station does not name.
inline std::string Table2021(const std::vector<TStationValues>& stations) {
    const std::vector<std::string> columns = {"Country",
                                              "State/Province",
                                              "Station",
                                              "WMO",
                                              "WBAN",
                                              "Latitude",
                                              "Longitude",
                                              "Heating DB 99.6%",
                                              "Heating DB 99%",
                                              "Cooling DB 0.4%",
                                              "Cooling MCWB 0.4%",
                                              "Cooling DB 1%",
                                              "Cooling MCWB 1%",
                                              "Cooling DB 2%",
                                              "Cooling MCWB 2%"};
    std::string header;
    for (const std::string& c : columns)
        header += (header.empty() ? "" : ",") + c;
    return header + "\r\n" + TableRows(columns, stations, "N/A");
}

} // namespace norvanta::test
