#include "suite/ProgramKey.h"

#include "suite/QvIniFiles.h"
#include "suite/StdFolders.h"

namespace norvanta {

namespace {

std::string KeyOrRunning(const std::string& programKey) {
    return programKey.empty() ? GetProgramKey({}) : programKey;
}

} // namespace

std::string GetProgramKey(const std::string& exePath) {
    std::string path = exePath;
    if (path.empty())
        path = StdFolders().ExecutablePath;
    if (path.empty())
        path = RunningExecutablePath();
    return "Software\\Quorvane\\" + ExtractBaseName(path);
}

void RestoreFormPlacement(IFormPlacement& form, bool restoreVisible, bool restoreSize,
                          const IScreen& screen, const std::string& programKey) {
    TRegistryIniFile store(KeyOrRunning(programKey));
    const std::string section = form.Name();

    int left = store.ReadInteger(section, "Left", form.Left());
    form.SetLeft(left);
    int top = store.ReadInteger(section, "Top", form.Top());
    form.SetTop(top);
    if (restoreSize) {
        form.SetWidth(store.ReadInteger(section, "Width", form.Width()));
        form.SetHeight(store.ReadInteger(section, "Height", form.Height()));
    }
    if (restoreVisible)
        form.SetVisible(store.ReadBool(section, "Visible", false));

    // A window beyond the thresholds goes back 200 pixels from the edge, not 100, so that a
    // useful part of it shows.
    if (left < 0)
        form.SetLeft(left = 0);
    if (left > screen.Width() - 100)
        form.SetLeft(left = screen.Width() - 200);
    if (top < 0)
        form.SetTop(top = 0);
    if (top > screen.Height() - 100)
        form.SetTop(top = screen.Height() - 200);

    int state = store.ReadInteger(section, "WinState", form.WindowState());
    // The program never writes another state; an edited value must not reach the window system.
    if (state < 0 || state > 2)
        state = 0;
    form.SetWindowState(state);
}

void SaveFormPlacement(const IFormPlacement& form, const std::string& programKey) {
    TRegistryIniFile store(KeyOrRunning(programKey));
    const std::string section = form.Name();
    store.WriteInteger(section, "Left", form.Left());
    store.WriteInteger(section, "Top", form.Top());
    store.WriteInteger(section, "Width", form.Width());
    store.WriteInteger(section, "Height", form.Height());
    store.WriteString(section, "Visible", form.Visible() ? "1" : "0");
    store.WriteInteger(section, "WinState", form.WindowState());
}

} // namespace norvanta
