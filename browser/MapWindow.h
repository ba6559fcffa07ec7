// The map window of the Select Location dialog: every place of the dialog's open database as a
// dot on the world map, places with check warnings in red, the dialog's place marked. Hovering
// shows a place's name and values on the window's status line; a click selects it in the dialog.
// Opened with Ctrl+M or the dialog's Map button (AttachPlaceMap).
//
// The records are read when the window opens or the dialog's database changes; the neighbour
// check that colours the dots runs off the GUI thread, so a large database opens at once and its
// warnings follow.
//
// "Colour by edition" (off until chosen) gives the places of each handbook edition their own
// colour, as the places' origins name them, read off the GUI thread; places of no known edition
// keep the usual colour and the check's red stays on top. The legend names the colours.
#pragma once

#include "data/LocationRecord.h"
#include "data/PlaceWarning.h"

#include <QFutureWatcher>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QScreen;
class QSplitter;

namespace norvanta {

class TMapView;
class TSelectLocationForm;

class TPlaceMapWindow : public QWidget {
    Q_OBJECT

public:
    explicit TPlaceMapWindow(QWidget* parent = nullptr);
    ~TPlaceMapWindow() override;

    // The places of the source the check doubts (PlaceWarnings), asked for off the GUI thread.
    using TWarningSource = std::function<std::vector<TPlaceWarning>()>;
    // What colours the records: the first warning of each (empty for none) and its source line
    // (0 when not known).
    struct TMarks {
        std::vector<std::string> Text;
        std::vector<int64_t> Line;
    };

    // Shows `records`, marks record `current` (-1: none) and starts the check that colours them
    // and lists the doubted ones: `warnings` laid on the records (each doubted place of the
    // source on its record), or without it the neighbour rules over the records themselves.
    void SetRecords(std::vector<TLocationRecord> records, int current,
                    TWarningSource warnings = {});
    // The edition of each record (empty: none known), asked for off the GUI thread when the
    // places are coloured by edition; without it, no edition is known.
    using TEditionSource =
        std::function<std::vector<std::string>(const std::vector<TLocationRecord>&)>;
    void SetEditionSource(TEditionSource source) { FEditionSource = std::move(source); }
    // Colours the places by edition, or as usual; the window's own choice does the same.
    void ColourByEdition(bool on);
    // Waits for the editions being read (tests).
    void WaitForEditions();
    // Marks record `index` (-1: none) and brings it into view when it is not in view.
    void SetCurrent(int index);
    // Sizes the window to PreferredWidth x PreferredHeight, or less to fit, frame and all, the
    // available area of `screen` (null: the primary screen), and places it in the middle of it.
    void FitToScreen(QScreen* screen);
    static constexpr int PreferredWidth = 900;
    static constexpr int PreferredHeight = 520;
    // The list under the map names at most this many places, then how many more there are.
    static constexpr int MaxListedPlaces = 10000;
    const std::vector<TLocationRecord>& Records() const { return FRecords; }
    TMapView* View() const { return FView; }
    // The status line's text (the place under the pointer, or the count of places).
    QString StatusText() const;
    // Waits for the running check (tests and benchmarks).
    void WaitForCheck();

signals:
    void RecordClicked(int index);

private:
    void ShowHovered(int index);
    QString Summary() const;

    TMapView* FView;
    QLabel* FLegend;
    QLabel* FStatus;
    std::vector<TLocationRecord> FRecords;
    void ShowMarks();
    void ShowEditions();
    void ShowLegend();

    QCheckBox* FByEdition;
    TEditionSource FEditionSource;
    QFutureWatcher<std::vector<std::string>> FEditionRead;
    std::vector<std::string> FEditions; // of each record, once read
    bool FEditionsRead = false;
    std::vector<std::pair<std::string, QRgb>> FEditionColours; // the legend's, oldest first

    TMarks FMarks;
    std::vector<int> FFlaggedRecords; // the record of each row of FFlaggedList
    QListWidget* FFlaggedList;
    QSplitter* FSplit; // the map over the list
    QFutureWatcher<TMarks> FCheck;
};

// Gives the dialog its Map button and Ctrl+M: the map of the dialog's open database, which
// follows the dialog's place and selects a clicked place in it.
void AttachPlaceMap(TSelectLocationForm* form);

} // namespace norvanta
