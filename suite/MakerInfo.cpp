#include "suite/MakerInfo.h"

#include "suite/QvIniFiles.h"
#include "suite/StdFolders.h"

#include <clocale>

namespace norvanta {

namespace {

TMakerInfo GMakerInfo;
int GSuiteMessage = 0;

} // namespace

TMakerInfo DefaultMakerInfo(const TPath& commonFilesFolder) {
    TMakerInfo m;
    m.company = "Quorvane Software";
    m.description = "Engineering software for building services";
    m.logo = commonFilesFolder + "Quorvane/ReportLogo.gif";
    m.addr1 = "100 Example Road";
    m.addr2 = "Springfield";
    m.code = "99999";
    m.country = "United States";
    // The .example names are reserved: nothing sent to the defaults can reach a real third party.
    m.email = "norvanta@quorvane.example";
    m.web = "www.quorvane.example";
    m.tel = "+1 555 0100";
    m.fax = m.tel;
    m.user = "";
    return m;
}

TMakerInfo ReadMakerInfo() {
    const TMakerInfo d = DefaultMakerInfo(GetCommonFilesFolder());
    // The section "Quorvane" of the store on "Software\" is the maker's key Software\Quorvane.
    TRegistryIniFile store("Software\\");
    const std::string section = "Quorvane";
    TMakerInfo m;
    m.company = store.ReadString(section, "company", d.company);
    m.description = store.ReadString(section, "description", d.description);
    m.logo = StoredPath(store.ReadString(section, "logo", d.logo));
    m.addr1 = store.ReadString(section, "addr1", d.addr1);
    m.addr2 = store.ReadString(section, "addr2", d.addr2);
    m.code = store.ReadString(section, "code", d.code);
    m.country = store.ReadString(section, "country", d.country);
    m.email = store.ReadString(section, "email", d.email);
    m.web = store.ReadString(section, "web", d.web);
    m.tel = store.ReadString(section, "tel", d.tel);
    m.fax = store.ReadString(section, "fax", d.fax);
    m.user = store.ReadString(section, "user", d.user);
    return m;
}

void SuiteStartup(const std::string& exePath, const RegisterMessageFunc& registerMessage) {
    // Our number code never asks the locale (it converts with from_chars/to_chars); "C" keeps any
    // library call that does on the full stop too, and the program does not follow later changes.
    std::setlocale(LC_NUMERIC, "C");
    GMakerInfo = ReadMakerInfo();
    GSuiteMessage = registerMessage ? registerMessage(SuiteMessageName) : 0;
    InitStdFolders(exePath.empty() ? RunningExecutablePath() : exePath);
}

const TMakerInfo& MakerInfo() {
    return GMakerInfo;
}

int SuiteMessage() {
    return GSuiteMessage;
}

} // namespace norvanta
