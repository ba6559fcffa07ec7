#include "browser/DesignDayExportButton.h"

#include "actions/DesignDayExport.h"
#include "base/Ansi.h"
#include "base/Errors.h"
#include "browser/QvSelectLocation.h"
#include "suite/StdFolders.h"
#include "widgets/QtText.h"

#include <QFileDialog>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace norvanta {

TDesignDayExportButton::TDesignDayExportButton(TSelectLocationForm* form)
    : QObject(form), FForm(form) {
    // Beside Accept, Cancel and Map, as high as they are.
    FButton = new QToolButton(form->ButtonBar());
    FButton->setObjectName(QStringLiteral("ExportDesignDaysButton"));
    FButton->setText(QStringLiteral("Export design days..."));
    FButton->setToolTip(QStringLiteral("Write the place shown as EnergyPlus design days (.ddy)"));
    FButton->setAutoRaise(true);
    FButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FButton->setGeometry(156, 2, 128, 19);
    FButton->setFocusPolicy(Qt::NoFocus);
    connect(FButton, &QToolButton::clicked, this, &TDesignDayExportButton::Export);
}

void TDesignDayExportButton::Export() {
    if (FForm->CurrentRecordIndex() < 0)
        return;
    const TLocationRecord& record = FForm->CurrentRecord();
    TPath folder = FStartFolder.empty() ? StdFolders().MyDocumentsFolder : FStartFolder;
    QFileDialog dialog(FForm, QStringLiteral("Export Design Days"),
                       Utf8ToQString(AddBackslash(folder)),
                       QStringLiteral("EnergyPlus design days (*.ddy);;All files (*)"));
    dialog.setObjectName(QStringLiteral("ExportDesignDaysDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("ddy"));
    dialog.selectFile(Utf8ToQString(DesignDayFileName(record.PlaceName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const TPath file = QStringToPath(dialog.selectedFiles().front());
    try {
        ExportTo(file);
    } catch (const Exception& e) {
        FForm->ShowError(e.Context().empty() ? e.Message() : e.Message() + ": " + e.Context());
        return;
    }
    if (auto* status = FForm->findChild<QStatusBar*>(QStringLiteral("StatusBar1")))
        status->showMessage(QStringLiteral("Design days of %1 written to %2")
                                .arg(AnsiToQString(record.PlaceName), Utf8ToQString(file)),
                            8000);
}

void TDesignDayExportButton::ExportTo(const TPath& file) {
    const TLocationRecord record = FForm->CurrentRecord();
    const TOriginTable origins = ReadOriginsOf(
        FOriginFile.empty() ? OriginFileName(StdFolders().ProgramFolder + "Norvanta.csv")
                            : FOriginFile);
    // The values shown are the place's own: exported at the percentiles they stand for.
    TPercentiles percentiles;
    if (const TPlaceOrigin* origin =
            origins.Find(record.RegionNumber, record.SubRegionNumber, record.PlaceName)) {
        if (IsHeatingPercentile((*origin)[ofHeatingPercentile]))
            percentiles.Heating = (*origin)[ofHeatingPercentile];
        if (IsCoolingPercentile((*origin)[ofCoolingPercentile]))
            percentiles.Cooling = (*origin)[ofCoolingPercentile];
    }
    std::string text;
    TDesignDayExporter exporter(origins, percentiles, [&](std::string_view part) { text += part; });
    exporter.Add(record);
    exporter.Finish();
    if (exporter.Exported() == 0)
        throw Exception(exporter.Refused().empty() ? "The place cannot be exported"
                                                   : exporter.Refused().front());
    WriteDesignDayFile(file, text);
}

} // namespace norvanta
