// The find line of the Select Location dialog (Ctrl+F): a line and a list laid over the dialog's
// lists. A name lists the places of every region that fit it, best first; a point (coordinates
// in any usual form) the nearest places with their distance and altitude difference. Return or a
// double-click picks the place in the dialog as the user would by hand; Escape closes the line
// and leaves the dialog as it was.
//
// The places come from the installed +All.wdb, read with both indexes off the window's thread
// when the dialog shows (Prepare), and again only when the file has changed.
#pragma once

#include "suite/PlaceCatalogue.h"

#include <QFutureWatcher>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace norvanta {

class TSelectLocationForm;

class TPlaceFinder : public QWidget {
    Q_OBJECT

public:
    // Hidden until Open, laid over the dialog's place lists.
    explicit TPlaceFinder(TSelectLocationForm* form);
    ~TPlaceFinder() override;

    // Starts reading the installed places in the background unless they are read and the file
    // is unchanged. Nothing happens when no +All.wdb is installed.
    void Prepare();
    // Shows the find line and puts the focus in it; the dialog's "not installed" message when no
    // +All.wdb is installed.
    void Open();
    // Hides the find line; the focus goes back to the place list.
    void Close();
    // True when the places are read (tests wait for it).
    bool Ready() const { return FCatalogue != nullptr && !FLoading; }

    QLineEdit* FindLine;
    QListWidget* FindList;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TLoad;
    void Loaded();
    void Search();
    void Choose(int row);
    std::string DatabaseFile() const;

    TSelectLocationForm* FForm;
    std::shared_ptr<const TPlaceCatalogue> FCatalogue;
    bool FLoading = false; // from Prepare's start of a reading to its end in Loaded
    QFutureWatcher<std::shared_ptr<TLoad>>* FWatcher;
    // The file the places were read from, with its size and time of change then.
    std::string FReadFile;
    long long FReadSize = -1;
    long long FReadTime = -1;
    std::vector<std::size_t> FRows; // the place of each row of FindList
};

} // namespace norvanta
