// "Export design days..." in the Select Location dialog: the place shown, as EnergyPlus design
// days (app/DesignDayExport), into a file the user chooses in a file dialog that offers the
// place's name. The values are the place's own, at the percentiles its origin names for them;
// the origin also gives the months and winds. The file is small (one place), so it is written
// at once, as a new file renamed into place; the outcome shows on the dialog's status bar.
#pragma once

#include "base/Path.h"

#include <QObject>

class QToolButton;

namespace norvanta {

class TSelectLocationForm;

class TDesignDayExportButton : public QObject {
    Q_OBJECT

public:
    // Adds the button to the form's button bar; the object is a child of the form.
    explicit TDesignDayExportButton(TSelectLocationForm* form);

    // The origin file read at each export; empty (the default) means Norvanta.origin in the
    // program folder of the standard folders.
    void SetOriginFile(TPath file) { FOriginFile = std::move(file); }
    // The folder the file dialog opens in; empty means the user's documents folder.
    void SetStartFolder(TPath folder) { FStartFolder = std::move(folder); }

    // Asks for the file and writes the place shown into it; errors go to the dialog's report.
    void Export();
    // Writes the place shown into `file`; raises what reading the origin and writing raise.
    void ExportTo(const TPath& file);

private:
    TSelectLocationForm* FForm;
    QToolButton* FButton;
    TPath FOriginFile;
    TPath FStartFolder;
};

} // namespace norvanta
