#include "suite/ProgramKey.h"

#include "base/Errors.h"
#include "suite/QvIniFiles.h"
#include "suite/StdFolders.h"

namespace norvanta {

namespace {

std::string KeyOrRunning(const std::string& programKey) {
    return programKey.empty() ? GetProgramKey({}) : programKey;
}

// A value of another kind (binary data written by hand or by another program) is as good as a
// missing one: the window keeps its own placement and opens, instead of refusing to.
int32_t ReadIntegerOr(TCustomIniFile& store, const std::string& section, const std::string& name,
                      int32_t defaultValue) {
    try {
        return store.ReadInteger(section, name, defaultValue);
    } catch (const ERegistryException&) {
        return defaultValue;
    }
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

    int left = ReadIntegerOr(store, section, "Left", form.Left());
    form.SetLeft(left);
    int top = ReadIntegerOr(store, section, "Top", form.Top());
    form.SetTop(top);
    if (restoreSize) {
        form.SetWidth(ReadIntegerOr(store, section, "Width", form.Width()));
        form.SetHeight(ReadIntegerOr(store, section, "Height", form.Height()));
    }
    if (restoreVisible)
        form.SetVisible(ReadIntegerOr(store, section, "Visible", 0) != 0);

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

    int state = ReadIntegerOr(store, section, "WinState", form.WindowState());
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
