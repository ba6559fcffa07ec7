// The program settings key (HKEY_CURRENT_USER\Software\Quorvane\<program>) and the placement of a
// top-level window in it, one subkey per window named after the window. The windows themselves are
// reached through small interfaces, so this code needs no window system.
#pragma once

#include <string>

namespace norvanta {

// A top-level window as the placement operations see it.
class IFormPlacement {
public:
    virtual ~IFormPlacement() = default;
    // The window's component name, which names its subkey ("SelectLocationForm").
    virtual std::string Name() const = 0;
    virtual int Left() const = 0;
    virtual void SetLeft(int value) = 0;
    virtual int Top() const = 0;
    virtual void SetTop(int value) = 0;
    virtual int Width() const = 0;
    virtual void SetWidth(int value) = 0;
    virtual int Height() const = 0;
    virtual void SetHeight(int value) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool value) = 0;
    // 0 normal, 1 minimised, 2 maximised.
    virtual int WindowState() const = 0;
    virtual void SetWindowState(int value) = 0;
};

// The primary display's size in pixels.
class IScreen {
public:
    virtual ~IScreen() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

// "Software\Quorvane\" followed by ExtractBaseName of `exePath`. Empty text means the running
// program: the executable SuiteStartup was given, or /proc/self/exe before start-up.
std::string GetProgramKey(const std::string& exePath);

// Reads the window's placement from its subkey of `programKey` (empty: the running program's key)
// and applies it: position always, size when `restoreSize`, visibility (default hidden) when
// `restoreVisible`; then keeps the window on `screen` (left/top below 0 become 0, beyond the
// width/height minus 100 become the width/height minus 200) and restores the window state (a
// stored state outside 0 to 2 gives the normal state). Missing values leave the window as it
// was. Raises the store's ERegistryException when the key cannot be created.
void RestoreFormPlacement(IFormPlacement& form, bool restoreVisible, bool restoreSize,
                          const IScreen& screen, const std::string& programKey = {});

// Writes "Left", "Top", "Width", "Height" (integers), "Visible" ("0" or "1") and "WinState"
// (integer) of the window into its subkey of `programKey` (empty: the running program's key).
// Raises the store's ERegistryException when a write is refused.
void SaveFormPlacement(const IFormPlacement& form, const std::string& programKey = {});

} // namespace norvanta
