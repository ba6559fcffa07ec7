// Drives the real main window over a fixture program folder in a temporary home: its layout, the
// hints and sounds of the buttons, the Build and Test actions through their shortcuts, the
// settings file, and the error report of failures at creation, during an action and at closing.
#include "actions/PlaceWarnings.h"
#include "app/Main.h"
#include "browser/MapWindow.h"
#include "browser/QvSelectLocation.h"
#include "controls/ElidedLabel.h"
#include "controls/RingNotebook.h"
#include "controls/RolloverImage.h"
#include "controls/RuledLabel.h"
#include "controls/URLLabel.h"
#include "data/LocationFile.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/Sound.h"
#include "suite/MakerInfo.h"
#include "suite/QvIniFiles.h"
#include "widgets/QvUSelect.h"

#include "../mail/RecordingSender.h"
#include "AccessibleNames.h"
#include "FormControls.h"
#include "HourlyFixture.h"
#include "TempHome.h"

#include <QAbstractProxyModel>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

// Each line has fourteen fields: region number, sub-region number, name, then eleven values. By
// the numbers in RegionsIdx, Alpha is Norway/Eastern, Beta is Sweden/Svealand and Gamma is
// Norway/Western. A build of these lines therefore gives three records in +All, two in Norway and
// one in Sweden, and the file sizes checked below rest on that split.
const char* const ThreeLines = "1,1,Alpha,59.9,10.7,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                               "2,1,Beta,59.3,18.1,1,44,26,18,-18,4,32,-23,9\r\n"
                               "1,2,Gamma,60.4,5.3,1,12,24,17,-12,5,29,-16,8\r\n";
// The [+All] section gives the regions their numbers, and each region's own section numbers its
// sub-regions, so 1 means Norway in one place and Eastern in another. Both regions have a
// sub-region 1, which lets ManyPlaces use sub-region 1 for either of them. The expected lists, the
// two regions in the status texts and the numbers of imported lines all follow from this text.
const char* const RegionsIdx = "[+All]\r\nNorway=1\r\nSweden=2\r\n\r\n"
                               "[Norway]\r\n+All=0\r\nEastern=1\r\nWestern=2\r\n\r\n"
                               "[Sweden]\r\n+All=0\r\nSvealand=1\r\n";

// A program folder Quorvane/Norvanta/ with its sources and installation copies, the shared data
// folder Quorvane/Common Files/ beside it, and a window over both with recorders for its sounds,
// launches and error reports.
struct TFixture {
    // The source can be chosen, but the copies under bak hold ThreeLines whatever source is
    // passed. A test that passes a longer source thus starts with a source that differs from its
    // installation copy, which the Post tests need, and an Undo brings back ThreeLines.
    explicit TFixture(const TempHome& home, const std::string& source = ThreeLines) {
        // The counter gives each fixture a folder of its own under the one temporary home, so
        // files left by an earlier test or data row are not seen by the next. The path ends in a
        // slash on purpose: file names are appended to Program as plain text throughout.
        Program =
            (home.Root() / ("case" + std::to_string(++Count)) / "Quorvane/Norvanta/").string();
        // Normalising folds "Norvanta/../Common Files/" into the sibling folder and keeps the
        // trailing slash, so Shared + "+All.wdb" is a whole path. The error texts expected below
        // quote this spelling, so it must be the same one the window is given.
        Shared = (fs::path(Program) / "../Common Files/").lexically_normal().string();
        fs::create_directories(fs::path(Program) / "bak");
        fs::create_directories(Shared);
        Write("Norvanta.csv", source);
        Write("Regions.idx", RegionsIdx);
        Write("bak/Norvanta.csv", ThreeLines);
        Write("bak/Regions.idx", RegionsIdx);
    }

    // Binary mode keeps the \r\n of the test data as written. An existing file is replaced, and
    // the temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the window is asked to read them.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Program + name, std::ios::binary) << bytes;
    }

    // The window is made on the first call and the same one is returned after that. Files that the
    // window reads at creation, such as the settings file and the region index, and the Customize
    // hook must therefore be in place before the first call; a change to Customize made later has
    // no effect.
    TLocationDlg& Window() {
        if (!FWindow) {
            TLocationDlgServices services;
            services.ProgramFolder = Program;
            services.SharedDataFolder = Shared;
            services.SoundPlayer = &Sounds;
            services.Launcher = &Launcher;
            // The callbacks hold a pointer to the fixture, so the fixture must stay at its address
            // while the window lives. They read its members at the time of the call, which lets a
            // test change ConfirmAnswer, CloseChoice or Variables after the window exists.
            services.ReportError = [this](const std::string& text) { Errors.push_back(text); };
            services.MailSender = &Mail;
            services.ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
            services.Confirm = [this](const std::string& question) {
                Questions.push_back(question);
                return ConfirmAnswer;
            };
            services.AskCloseWhileBusy = [this](const std::string& text) {
                Questions.push_back(text);
                return CloseChoice;
            };
            // The map is searched anew on each request, so clearing Variables between two key
            // presses is enough to make $EDITOR disappear. A name that is not in the map is
            // reported as unset, not as an empty value.
            services.Environment = [this](const std::string& name) -> std::optional<std::string> {
                const auto it = Variables.find(name);
                return it == Variables.end() ? std::nullopt : std::optional(it->second);
            };
            // The hook runs after the defaults are filled in, so it can replace single services
            // and leave the others. The test for an empty hook is needed because calling an empty
            // std::function throws.
            if (Customize)
                Customize(services);
            FWindow = std::make_unique<TLocationDlg>(std::move(services));
        }
        return *FWindow;
    }

    // Shows the window and makes it the active one, so that its shortcuts reach it.
    TLocationDlg& ActiveWindow() {
        // Qt matches a window's shortcuts against the active window, so tests that press
        // Alt+letter or Escape need this instead of Window(). If the platform does not activate
        // the window, a warning is logged and the test goes on, to fail at its own checks; the
        // warning then tells why.
        TLocationDlg& window = Window();
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
        return window;
    }

    std::string Program;
    std::string Shared;
    // Changes the services before the window is made.
    std::function<void(TLocationDlgServices&)> Customize;
    TRecordingSoundPlayer Sounds;
    TRecordingLauncher Launcher;
    std::vector<std::string> Errors;
    RecordingSender Mail;
    std::vector<std::string> Messages;
    // The questions asked, and the answers given.
    std::vector<std::string> Questions;
    // With the default a test that drops a partly unreadable set of files declines to add the
    // rest; a test that wants them added sets this to true first.
    bool ConfirmAnswer = false;
    TCloseChoice CloseChoice = TCloseChoice::KeepOpen;
    // The environment the window sees: none of the test runner's variables.
    std::map<std::string, std::string> Variables;
    // Shared by all fixtures of the run and raised before use, so the first folder is case1. It is
    // not reset between tests.
    static inline int Count = 0;

private:
    // Declared last so that it is destroyed first: members go in reverse order, and the window's
    // services point at the recorders and call back into the vectors above.
    std::unique_ptr<TLocationDlg> FWindow;
};

// Answers the window's selection lists as they open, in turn: each entry is the item to accept,
// or an empty text to close the list unanswered. Records each list's prompt and items.
class TListAnswers : public QObject {
public:
    // Polling with a timer is what makes this work while the window waits for an answer: the ticks
    // arrive in whatever event loop the open list is running, when the test function itself is
    // stuck inside the drop. The object must be alive during the drop, and tests put it in a block
    // of its own so that its timer and leftover picks end before the next drop.
    TListAnswers(TLocationDlg& window, QStringList picks) : FWindow(window), FPicks(picks) {
        connect(&FTimer, &QTimer::timeout, this, [this] { Answer(); });
        FTimer.start(10);
    }

    QStringList Prompts;
    QList<QStringList> Items;

private:
    void Answer() {
        TUSelect* form = FWindow.findChild<TUSelect*>();
        if (!form || !form->isVisible() || form->property("answered").toBool())
            return;
        form->setProperty("answered", true);
        Prompts << form->StatusText();
        QStringList items;
        for (int i = 0; i < form->ListBox->count(); ++i)
            items << form->ListBox->item(i)->text();
        Items << items;
        const QString pick = FPicks.isEmpty() ? QString() : FPicks.takeFirst();
        const int row = items.indexOf(pick);
        if (pick.isEmpty() || row < 0) {
            form->reject();
            return;
        }
        form->ListBox->setCurrentRow(row);
        form->AcceptBtnClick();
    }

    TLocationDlg& FWindow;
    QStringList FPicks;
    QTimer FTimer;
};

// Lets the event loop turn until the window's work off its thread has ended.
void WaitUntilIdle(const TLocationDlg& window) {
    // The macro turns the event loop while it polls, which the window needs to receive the end of
    // its background work. It gives up after 20 seconds; the failure is then recorded, but the
    // macro returns from this helper alone, and the calling test carries on with its next line.
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 20000);
}

// Drops `files` on the window as a file manager does and, unless told not to, waits for what
// the drop starts to end.
void DropFiles(TLocationDlg& window, const std::vector<std::string>& files, bool wait = true) {
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& file : files)
        urls << QUrl::fromLocalFile(QString::fromStdString(file));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // The import runs once the drop is over.
    QCoreApplication::processEvents();
    if (wait)
        WaitUntilIdle(window);
}

// A source of `count` sound places of one sub-region of `region` on a grid 2 km apart, from
// 50 N 5 E: large enough that a build takes a while.
std::string ManyPlaces(int region, int count) {
    // Writes hundredths of a degree as text with two decimals. Adding 100 and cutting the first
    // digit keeps a leading zero: 5002 gives 5002 % 100 = 2, then "102", then "02", and so "50.02"
    // and not "50.2". The whole-number arithmetic also keeps rounding out of the source.
    const auto degrees = [](int hundredths) {
        const std::string fraction = std::to_string(100 + hundredths % 100);
        return std::to_string(hundredths / 100) + "." + fraction.substr(1);
    };
    std::string source;
    // Latitude runs through 400 steps before longitude moves by one, so no two places share a
    // position. Place 401 has latitude 5000 + 1 * 2, that is 50.02, and longitude 500 + 1 * 2,
    // that is 5.02. With 300000 places the grid ends at 57.98 and 19.98. The large-build tests
    // expect a status line without a count of places that look wrong, so the positions must stay
    // plausible.
    for (int i = 0; i < count; ++i)
        source += std::to_string(region) + ",1,Place " + std::to_string(i) + "," +
                  degrees(5000 + i % 400 * 2) + "," + degrees(500 + i / 400 * 2) +
                  ",1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n";
    return source;
}

// The choice a drop offers first.
const QString kDropPrompt = QStringLiteral("What to do with the dropped files");
const QString kAdd = QStringLiteral("Add the places they hold");
const QString kUpdate = QStringLiteral("Update the places they hold");

std::string WeatherFixture(const char* name) {
    return std::string(NORVANTA_FIXTURES) + "/weather/" + name;
}

// A widget that is not a label yields a null text, which compares equal to the empty text of the
// Layout rows. One table can therefore hold pictures, buttons and labels alike.
QString Text(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return {};
}

} // namespace

class MainTest : public QObject {
    Q_OBJECT

private:
    TempHome FHome;

private slots:
    // QtTest calls this once before the first test, so the suite's start-up is done before any
    // window is made.
    void initTestCase() { SuiteStartup(); }

    void Layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // The name serves twice: as the label of the data row and as the object name that Layout
        // searches for. Renaming a control in the window therefore breaks its row here.
        const auto row = [](const char* name, QRect geometry, const char* text = "") {
            QTest::newRow(name) << QString::fromLatin1(name) << geometry
                                << QString::fromLatin1(text);
        };
        row("Image1", {8, 8, 43, 40});
        row("Label2", {64, 8, 188, 35}, "Norvanta");
        row("Label3", {64, 46, 126, 23}, "Database Builder");
        row("Image2", {366, 8, 75, 44});
        row("Bevel1", {8, 75, 435, 3});
        // The seven buttons stand in one column, 28 high and 32 apart: 88, 120, 152 and so on to
        // 280. A button put in between shifts all the rows below it.
        row("Index", {8, 88, 76, 28});
        row("Edit", {8, 120, 76, 28});
        row("Build", {8, 152, 76, 28});
        row("Help", {8, 184, 76, 28});
        row("Test", {8, 216, 76, 28});
        row("Post", {8, 248, 76, 28});
        row("Undo", {8, 280, 76, 28});
        row("RingNotebook1", {96, 88, 345, 209});
        // Positions are relative to the parent, and this label lies on the notebook, not on the
        // window: its 72 stands for 96 + 72 = 168 in the window. The text is the one shown before
        // the pointer has entered a button.
        row("Label4", {72, 1, 265, 208},
            "This program will allow you to manually edit the norvanta database to suit your "
            "needs.");
        row("ProgressBar1", {96, 298, 345, 9});
        row("StatusLabel", {8, 320, 431, 18}, "Ready...");
    }

    void Layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.Window();
        // The search goes through children of children too, which is how Label4 is found inside
        // the notebook. A missing control ends the row here, before it is used.
        auto* widget = window.findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(Text(widget), text);
        QVERIFY(fixture.Errors.empty());
    }

    void WindowAndControlSettings() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.Window();
        QCOMPARE(window.windowTitle(), QStringLiteral("Norvanta  Version 1.0.0.0"));
        QCOMPARE(window.size(), QSize(449, 350));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QCOMPARE(window.pos(), QPoint(310, 211));
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(window.font().pixelSize(), 11);

        QCOMPARE(Label2Of(window)->font().pixelSize(), 24);
        QVERIFY(Label2Of(window)->font().bold());
        QCOMPARE(Label2Of(window)->font().families().value(0), QStringLiteral("Comic Sans MS"));
        QCOMPARE(Label3Of(window)->font().pixelSize(), 16);
        QCOMPARE(Label4Of(window)->font().pixelSize(), 16);
        QCOMPARE(StatusLabelOf(window)->font().pixelSize(), 13);
        QCOMPARE(Label4Of(window)->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        QCOMPARE(StatusLabelOf(window)->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QVERIFY(Label4Of(window)->wordWrap());
        // The labels draw in their own colours, not in the button-text colour.
        for (QLabel* label : {static_cast<QLabel*>(Label4Of(window)), StatusLabelOf(window),
                              static_cast<QLabel*>(URLLabel1Of(window))})
            QCOMPARE(label->foregroundRole(), QPalette::WindowText);
        QCOMPARE(Label4Of(window)->parentWidget(), RingNotebook1Of(window));

        QCOMPARE(URLLabel1Of(window)->URL(), QStringLiteral("www.quorvane.example"));
        QCOMPARE(URLLabel1Of(window)->text(), QStringLiteral("www.quorvane.example"));
        // Sized to its caption, growing to the left from its right edge at 360 + 81. Measuring
        // the caption loads the fonts, which waits until the window has been painted; the first
        // paint already shows the whole caption where it stays.
        const int captionWidth = URLLabel1Of(window)->fontMetrics().horizontalAdvance(
            QStringLiteral("www.quorvane.example"));
        QCOMPARE(URLLabel1Of(window)->geometry().right(), 440);
        QVERIFY(URLLabel1Of(window)->width() >= captionWidth);
        QVERIFY(URLLabel1Of(window)->x() > Label3Of(window)->geometry().right());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(URLLabel1Of(window)->width(), captionWidth);
        const QRect link = URLLabel1Of(window)->geometry();
        QCOMPARE(link.x() + link.width(), 441);
        QCOMPARE(link.y(), 55);
        QCOMPARE(link.height(), 13);
        QCOMPARE(link.width(), URLLabel1Of(window)->fontMetrics().horizontalAdvance(
                                   QStringLiteral("www.quorvane.example")));
        QVERIFY(URLLabel1Of(window)->alignment() & Qt::AlignRight);
        QCOMPARE(URLLabel1Of(window)->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(URLLabel1Of(window)->font().underline());
        QVERIFY(ProgressBar1Of(window)->isHidden());
        QCOMPARE(Image1Of(window)->pixmap().size(), QSize(45, 45));
        QCOMPARE(Image2Of(window)->pixmap().size(), QSize(75, 44));

        TRingNotebook* notebook = RingNotebook1Of(window);
        QVERIFY(!notebook->ShowRingBinder());
        QVERIFY(!notebook->ShowHoles());
        QCOMPARE(notebook->PaperColor(), QColor(Qt::white));
        QCOMPARE(notebook->LineSpace(), 23);
        QCOMPARE(notebook->LineColor(), QColor(165, 172, 246));
        QCOMPARE(notebook->MarginPosition(), 60);
        QCOMPARE(notebook->MarginColor(), QColor(255, 143, 143));
        QCOMPARE(notebook->HolePosition(), 40);
        QCOMPARE(notebook->BinderColor(), QColor(128, 0, 0));

        for (TRolloverImage* button : ButtonsOf(window)) {
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(button->toolTip().isEmpty());
            QCOMPARE(button->Picture().size(), QSize(76, 28));
            QCOMPARE(button->Picture2().size(), QSize(76, 28));
            QVERIFY(button->Picture3().isNull());
        }
        // Edit alone has a plate of another colour than its hover plate.
        QVERIFY(EditOf(window)->Picture().toImage() != EditOf(window)->Picture2().toImage());
        QCOMPARE(IndexOf(window)->Picture().toImage(), IndexOf(window)->Picture2().toImage());

        const std::vector<std::pair<QAction*, QString>> actions = {
            {ActionIndexOf(window), "Alt+I"}, {ActionEditOf(window), "Alt+E"},
            {ActionBuildOf(window), "Alt+B"}, {ActionHelpOf(window), "Alt+H"},
            {ActionTestOf(window), "Alt+T"},  {ActionPostOf(window), "Alt+P"},
            {ActionUndoOf(window), "Alt+U"}};
        for (const auto& [action, shortcut] : actions) {
            QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
            QVERIFY(window.actions().contains(action));
            QCOMPARE(action->text(), action->objectName());
        }
        QCOMPARE(ActionUndoOf(window)->objectName(), QStringLiteral("ActionUndo"));
    }

    // The texts are compared whole, double spaces and punctuation included. A change of wording in
    // the window has to be made here too, and HintLinesStandOnTheRules then tells whether the new
    // text still fits on the paper.
    void HintOnEntry_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Index") << "Index"
                               << "The index file allows you to subdivide the world into regions "
                                  "and sub-regions.  Normally the regions would be countries and "
                                  "the sub-regions would be local zones.  Just follow the format "
                                  "of our file and remember to save your changes before closing "
                                  "the NotePad.";
        QTest::newRow("Edit") << "Edit"
                              << "Each record contains weather information about a location.  "
                                 "You can edit this data in your standard text editor by pressing "
                                 "this button.  Remember to save your revisions and post the "
                                 "changes to Quorvane once tested.";
        QTest::newRow("Build") << "Build"
                               << "When you click the build button, the entire database will be "
                                  "re-build.  After building, press the test button to make sure "
                                  "that all is in order.";
        QTest::newRow("Help") << "Help"
                              << "View help file.  We take you through a simple example of how to "
                                 "update the database.";
        QTest::newRow("Test") << "Test"
                              << "After making any changes, test the database.  You must go to "
                                 "all the places that you revised to ensure that all is correct.";
        QTest::newRow("Post") << "Post"
                              << "If you have made changes, please post them to us.  We will then "
                                 "add these to the main database source so that everyone can get "
                                 "the benefit of your work.";
        QTest::newRow("Undo") << "Undo"
                              << "If you make any mistakes, press this button and we will restore "
                                 "the initial database and your changes will be lost.  So, if you "
                                 "want to keep the revisions that you have made, make a backup.";
    }

    // Entering shows the hint and plays the entry sound; leaving keeps the hint.
    void HintOnEntry() {
        QFETCH(QString, button);
        QFETCH(QString, hint);
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.Window();
        auto* control = window.findChild<TRolloverImage*>(button);
        QVERIFY(control);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(control, &enter);
        QCOMPARE(Label4Of(window)->text(), hint);
        QCOMPARE(RingNotebook1Of(window)->accessibleDescription(), hint);
        QCOMPARE(fixture.Sounds.Played, std::vector<std::string>{"QSMouseOver"});
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(control, &leave);
        QCOMPARE(Label4Of(window)->text(), hint);
    }

    // Each line of the hint stands on a ruled line of the notebook, like handwriting, and no
    // hint runs off the paper.
    void HintLinesStandOnTheRules() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.Window();
        TRuledLabel* label = Label4Of(window);
        const int lineSpace = RingNotebook1Of(window)->LineSpace();
        QCOMPARE(label->LineSpace(), lineSpace);
        QCOMPARE(label->y() + label->FirstBaseline(), lineSpace);
        for (TRolloverImage* button : ButtonsOf(window)) {
            label->setText(button->property("Hint").toString());
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                     qPrintable(button->objectName()));
        }

        // Letters without descenders: the lowest row of each line's ink lies right above a rule.
        label->setText(QStringLiteral("mum mnm wavy men ran on a warm roan room on a moor, "
                                      "worn ammo in an urn, a mauve crane, nine mean waxen "
                                      "worms"));
        const int lines = label->LineCount();
        QVERIFY(lines >= 3);
        const QImage sheet = RingNotebook1Of(window)->grab().toImage();
        const auto isInk = [&sheet](int x, int y) {
            const QColor c(sheet.pixel(x, y));
            return c.red() < 235 && qAbs(c.red() - c.green()) < 12 &&
                   qAbs(c.green() - c.blue()) < 12;
        };
        for (int line = 1; line <= lines; ++line) {
            const int rule = line * lineSpace;
            int lowest = -1;
            for (int y = rule - lineSpace + 1; y < rule; ++y)
                for (int x = label->x() + 1; x < label->x() + label->width(); ++x)
                    if (isInk(x, y))
                        lowest = y;
            QCOMPARE(lowest, rule - 1);
        }
    }

    void DarkThemeKeepsTheFixedLookReadable_data() {
        QTest::addColumn<bool>("styleSheet");
        QTest::newRow("dark palette") << false;
        QTest::newRow("dark style sheet") << true;
    }

    // In a dark theme the white paper keeps its grey hint with no dark block behind it, the logo
    // stands on a light plate and the status text stands out from the window.
    void DarkThemeKeepsTheFixedLookReadable() {
        QFETCH(bool, styleSheet);
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
            dark.setColor(role, QColor(43, 43, 43));
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            dark.setColor(role, QColor(224, 224, 224));
        if (styleSheet)
            qApp->setStyleSheet(
                QStringLiteral("QWidget { background-color: #2b2b2b; color: #e0e0e0; }"));
        else
            QApplication::setPalette(dark);
        struct TRestore {
            QPalette Palette;
            ~TRestore() {
                qApp->setStyleSheet(QString());
                QApplication::setPalette(Palette);
            }
        } restore{light};
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        const QImage notebook = RingNotebook1Of(window)->grab().toImage();
        // Within the hint's label, below its text and between two rules.
        const QPoint blank = Label4Of(window)->geometry().topLeft() + QPoint(150, 150 + 11);
        QCOMPARE(QColor(notebook.pixel(blank)), QColor(Qt::white));
        const QImage logo = Image2Of(window)->grab().toImage();
        QVERIFY(QColor(logo.pixel(logo.width() - 2, logo.height() - 2)).lightness() > 200);
        const QImage whole = window.grab().toImage();
        const int background = QColor(whole.pixel(200, 330)).lightness();
        const QLabel* status = StatusLabelOf(window);
        const int text = status->palette().color(status->foregroundRole()).lightness();
        QVERIFY2(std::abs(text - background) > 90,
                 qPrintable(QStringLiteral("%1 on %2").arg(text).arg(background)));
    }

    // Every control of the window has a name a screen reader can say.
    void EveryControlHasAnAccessibleName() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        QCOMPARE(ControlsWithoutAccessibleName(window,
                                               {"norvanta::TRolloverImage", "norvanta::TURLLabel",
                                                "norvanta::TRingNotebook"}),
                 QStringList());
        QCOMPARE(Image2Of(window)->accessibleName(), QStringLiteral("Quorvane logo"));
    }

    // Every control and action of the window has an object name of its own, by which tests
    // and style sheets find it.
    void EveryControlHasAnObjectNameOfItsOwn() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        QStringList names, nameless;
        for (QObject* child : window.findChildren<QObject*>()) {
            if (!child->isWidgetType() && !qobject_cast<QAction*>(child))
                continue;
            if (child->objectName().isEmpty())
                nameless << QString::fromLatin1(child->metaObject()->className());
            else
                names << child->objectName();
        }
        QCOMPARE(nameless, QStringList());
        const QStringList all = names;
        names.removeDuplicates();
        QCOMPARE(all, names);
    }

    void EachButtonAndItsShortcutRunItsAction_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("Index") << "Index" << int(Qt::Key_I) << "Regions.idx opened";
        QTest::newRow("Edit") << "Edit" << int(Qt::Key_E) << "Norvanta.csv opened";
        QTest::newRow("Build") << "Build" << int(Qt::Key_B) << "3 records, 2 regions processed...";
        QTest::newRow("Help") << "Help" << int(Qt::Key_H) << "index.htm opened";
        QTest::newRow("Test") << "Test" << int(Qt::Key_T) << "Select Location shown";
        QTest::newRow("Post") << "Post" << int(Qt::Key_P) << "You have not yet made any changes...";
        QTest::newRow("Undo") << "Undo" << int(Qt::Key_U) << "Installation defaults restored...";
    }

    // A click on each button and Alt with its letter run the button's own action, told apart by
    // what it leaves: the file a launch opened, the dialog shown, or the status line.
    void EachButtonAndItsShortcutRunItsAction() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QString, outcome);
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        fs::create_directories(fixture.Program + "bin");
        fixture.Write("bin/ed", "#!/bin/sh\n");
        fs::permissions(fixture.Program + "bin/ed", fs::perms::owner_all);
        window.SetEditorPath(fixture.Program + "bin/ed");
        auto* form = new TSelectLocationForm(&window);
        form->SetSharedDataFolder(fixture.Shared);
        form->SetInfoBox([&](const std::string& text) { fixture.Messages.push_back(text); });
        form->SetErrorReport([&](const std::string& text) { fixture.Errors.push_back(text); });
        window.SetSelectLocationForm(form);
        // Installed databases, so that the dialog stays open until it is closed.
        window.ActionBuildExecute();
        WaitUntilIdle(window);
        bool formShown = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (form->isVisible()) {
                formShown = true;
                form->reject();
            }
        });
        poll.start(10);
        const auto happened = [&] {
            WaitUntilIdle(window);
            QString what = StatusLabelOf(window)->text();
            if (formShown)
                what = QStringLiteral("Select Location shown");
            else if (!fixture.Launcher.Launches.empty()) {
                const auto& launch = fixture.Launcher.Launches.back();
                what = QString::fromStdString(
                    fs::path(launch.Args.empty() ? launch.Path : launch.Args.back())
                        .filename()
                        .string() +
                    " opened");
            }
            formShown = false;
            fixture.Launcher.Launches.clear();
            window.SetStatusText("Ready...");
            // The shortcut needs the window active again once the dialog has closed.
            fixture.ActiveWindow();
            return what;
        };
        QTest::mouseClick(FormChild<TRolloverImage>(window, qPrintable(button)), Qt::LeftButton);
        QCOMPARE(happened(), outcome);
        QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
        QCOMPARE(happened(), outcome);
        QVERIFY(fixture.Errors.empty());
    }

    // A screen reader finds push buttons named by their captions, described by their hints,
    // that act when pressed; and the notebook describes the hint shown.
    void ButtonsAndNotebookForScreenReaders() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.Window();
        for (TRolloverImage* button : ButtonsOf(window)) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            QVERIFY(face);
            QCOMPARE(face->role(), QAccessible::Button);
            QCOMPARE(face->text(QAccessible::Name), button->objectName());
            QCOMPARE(face->text(QAccessible::Description), button->property("Hint").toString());
            QVERIFY(face->actionInterface());
            QCOMPARE(face->actionInterface()->actionNames(),
                     QStringList{QAccessibleActionInterface::pressAction()});
        }
        QAccessible::queryAccessibleInterface(HelpOf(window))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(fixture.Launcher.Launches.size(), 1u);
        QCOMPARE(fixture.Launcher.Launches[0].Path, fixture.Program + "index.htm");

        QAccessibleInterface* notebook =
            QAccessible::queryAccessibleInterface(RingNotebook1Of(window));
        QVERIFY(notebook);
        QCOMPARE(notebook->text(QAccessible::Name), QStringLiteral("Hint"));
        QCOMPARE(notebook->text(QAccessible::Description), Label4Of(window)->text());
    }

    // The search for a missing editor runs off the window's thread; meanwhile the window shows
    // the wait cursor and what it searches, takes no other action, and Escape stops the search,
    // which ends the Edit action with nothing started.
    void EditorSearchRunsAsideAndEscapeStopsIt() {
        TFixture fixture(FHome);
        std::atomic<bool> started{false};
        std::thread::id searchThread;
        std::string searchedRoot, searchedName;
        std::vector<std::string> browsed;
        fixture.Customize = [&](TLocationDlgServices& services) {
            services.EditorSearchRoot = fixture.Program + "apps";
            services.FindEditorFiles = [&](const std::string& root, const std::string& name,
                                           const std::atomic<bool>& cancel) {
                searchThread = std::this_thread::get_id();
                searchedRoot = root;
                searchedName = name;
                started = true;
                for (int i = 0; i < 1000 && !cancel; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return cancel ? std::nullopt : std::optional<TStrings>(TStrings{});
            };
            services.ShowBrowseDlg = [&](TBrowseDlg& dlg) {
                browsed.push_back(dlg.Title());
                return false;
            };
        };
        TLocationDlg& window = fixture.ActiveWindow();
        const std::string editor = fixture.Program + "gone/ed";
        window.SetEditorPath(editor);

        window.ActionEditExecute();
        QTRY_VERIFY(started);
        const bool busy = window.Busy() && QApplication::overrideCursor() &&
                          QApplication::overrideCursor()->shape() == Qt::WaitCursor &&
                          !ActionBuildOf(window)->isEnabled() && !BuildOf(window)->isEnabled() &&
                          !ActionEditOf(window)->isEnabled();
        const QString busyStatus = StatusLabelOf(window)->text();
        // No other action while the search runs.
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        QTest::keyClick(&window, Qt::Key_Escape);
        WaitUntilIdle(window);

        QVERIFY(busy);
        QCOMPARE(busyStatus, QString::fromStdString("Searching " + fixture.Program +
                                                    "apps for ed, Esc to stop..."));
        QVERIFY(searchThread != std::this_thread::get_id());
        QCOMPARE(searchedRoot, fixture.Program + "apps");
        QCOMPARE(searchedName, std::string("ed"));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("Ready..."));
        QVERIFY(ActionBuildOf(window)->isEnabled() && BuildOf(window)->isEnabled());
        QVERIFY(fixture.Launcher.Launches.empty());
        QVERIFY(browsed.empty());
        QCOMPARE(window.EditorPath(), editor);
        QVERIFY(!fs::exists(fixture.Shared + "+All.wdb"));
        QVERIFY(fixture.Errors.empty());
    }

    // The real search, on its thread, hands back what it found: the only editor of that name.
    void EditorSearchFindsTheEditor() {
        TFixture fixture(FHome);
        fixture.Customize = [&](TLocationDlgServices& services) {
            services.EditorSearchRoot = fixture.Program + "apps";
        };
        const std::string found = fixture.Program + "apps/b/ed";
        fs::create_directories(fixture.Program + "apps/a/ed"); // a folder is no hit
        fs::create_directories(fixture.Program + "apps/b");
        std::ofstream(found) << "#!/bin/sh\n";
        fs::permissions(found, fs::perms::owner_all);
        TLocationDlg& window = fixture.Window();
        window.SetEditorPath(fixture.Program + "gone/ed");
        window.ActionEditExecute();
        WaitUntilIdle(window);
        QCOMPARE(window.EditorPath(), found);
        QCOMPARE(fixture.Launcher.Launches.size(), 1u);
        QCOMPARE(fixture.Launcher.Launches[0].Path, found);
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("Ready..."));
        QVERIFY(fixture.Errors.empty());
    }

    // With the editor gone, Alt+E opens the source in the user's $EDITOR, in a terminal, or else
    // in the desktop's text editor, says which on the status line, and searches nothing.
    void EditOpensTheUsersOrTheDesktopsEditorFirst() {
        TFixture fixture(FHome);
        bool searched = false;
        int browsed = 0;
        fixture.Customize = [&](TLocationDlgServices& services) {
            services.FindEditorFiles = [&](const std::string&, const std::string&,
                                           const std::atomic<bool>&) {
                searched = true;
                return std::optional<TStrings>(TStrings{});
            };
            services.ShowBrowseDlg = [&](TBrowseDlg&) {
                ++browsed;
                return false;
            };
        };
        const std::string nano = fixture.Program + "bin/nano";
        fs::create_directories(fixture.Program + "bin");
        fixture.Write("bin/nano", "#!/bin/sh\n");
        fs::permissions(nano, fs::perms::owner_all);
        fixture.Variables = {{"EDITOR", "nano -w"}, {"PATH", fixture.Program + "bin"}};
        fixture.Launcher.EditorName = "Text Editor";
        TLocationDlg& window = fixture.ActiveWindow();
        const std::string editor = fixture.Program + "gone/ed";
        window.SetEditorPath(editor);

        QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("Opened Norvanta.csv in nano (from $EDITOR)..."));
        QCOMPARE(fixture.Launcher.Launches.size(), size_t(1));
        QVERIFY(fixture.Launcher.Launches[0].Kind == TRecordingLauncher::TKind::Terminal);
        QCOMPARE(fixture.Launcher.Launches[0].Path, nano);
        QCOMPARE(fixture.Launcher.Launches[0].Args,
                 (std::vector<std::string>{"-w", fixture.Program + "Norvanta.csv"}));

        fixture.Variables.clear();
        QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
        QCOMPARE(
            StatusLabelOf(window)->text(),
            QStringLiteral("Opened Norvanta.csv in Text Editor (the desktop's text editor)..."));
        QCOMPARE(fixture.Launcher.Launches.size(), size_t(2));
        QVERIFY(fixture.Launcher.Launches[1].Kind == TRecordingLauncher::TKind::TextEditor);
        QVERIFY(!window.Busy());
        QVERIFY(!searched);
        // Not chosen by the user: the next start looks again.
        QCOMPARE(window.EditorPath(), editor);
        QVERIFY(fixture.Errors.empty());

        // When neither starts, the search follows, and the status line says why $EDITOR was
        // passed over while the user chooses.
        fixture.Variables = {{"EDITOR", "nano"}, {"PATH", fixture.Program + "bin"}};
        fixture.Launcher.Result =
            TLaunchResult{ENOENT, "Unable to find terminal required for application"};
        QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
        WaitUntilIdle(window);
        QVERIFY(searched);
        QCOMPARE(browsed, 1);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("nano (from $EDITOR): Unable to find terminal "
                                "required for application..."));
    }

    // The open-file dialog for a missing editor says in its body what is wrong, under a short
    // title, and offers programs only: a data file chosen there would be opened, not started.
    void EditorDialogShowsItsMessageAndOffersPrograms() {
        TFixture fixture(FHome);
        fixture.Customize = [&](TLocationDlgServices& services) {
            services.EditorSearchRoot = fixture.Program + "no apps";
        };
        TLocationDlg& window = fixture.Window();
        // The dialog opens in the old editor's folder: programs and folders show, no data file.
        fs::create_directories(fixture.Program + "gone/bin");
        fixture.Write("gone/notes.txt", "text");
        fixture.Write("gone/editor", "#!/bin/sh\n");
        fs::permissions(fixture.Program + "gone/editor", fs::perms::owner_all);
        window.SetEditorPath(fixture.Program + "gone/ed");
        const auto entries = static_cast<int>(std::distance(
            fs::directory_iterator(fixture.Program + "gone"), fs::directory_iterator()));
        QString title, message;
        bool folderRead = false;
        QStringList listed;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                poll.stop();
                title = dialog->windowTitle();
                if (auto* label = dialog->findChild<QLabel*>("Message"))
                    message = label->text();
                if (auto* view = dialog->findChild<QListView*>("listView")) {
                    // The folder is read aside: once every entry of it has come in, the
                    // listing shows what the filter lets through.
                    const QAbstractProxyModel* filter = dialog->proxyModel();
                    const QModelIndex folder = filter->mapToSource(view->rootIndex());
                    folderRead = QTest::qWaitFor(
                        [&] { return filter->sourceModel()->rowCount(folder) == entries; });
                    for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
                        listed << view->model()->index(i, 0, view->rootIndex()).data().toString();
                }
                dialog->reject();
            }
        });
        poll.start(10);
        window.ActionEditExecute();
        WaitUntilIdle(window);
        QTRY_VERIFY(!title.isEmpty());
        QCOMPARE(title, QStringLiteral("Choose a Text Editor"));
        QVERIFY(folderRead);
        QCOMPARE(message, QString::fromStdString(fixture.Program +
                                                 "gone/ed was not found on your system\nYou must "
                                                 "specify a plain text editor for editing"));
        listed.sort();
        QCOMPARE(listed, (QStringList{"bin", "editor"}));
        QVERIFY(fixture.Launcher.Launches.empty());
    }

    void UndoClickPlaysClickSoundShortcutDoesNot() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        fixture.Write("Norvanta.csv", "edited\r\n");

        QTest::keyClick(&window, Qt::Key_U, Qt::AltModifier);
        // The edits are kept, and the status line says where.
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("Installation defaults restored; your files are kept as "
                                "Norvanta.csv.undone..."));
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), std::string(ThreeLines));
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv.undone"),
                 std::string("edited\r\n"));
        for (const std::string& alias : fixture.Sounds.Played)
            QVERIFY(alias != "QSMouseClick");

        window.SetStatusText("Ready...");
        fixture.Sounds.Played.clear();
        QTest::mouseClick(UndoOf(window), Qt::LeftButton);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("Installation defaults restored..."));
        QCOMPARE(
            std::count(fixture.Sounds.Played.begin(), fixture.Sounds.Played.end(), "QSMouseClick"),
            1);
        QVERIFY(fixture.Errors.empty());
    }

    void BuildShortcutBuildsAndInstalls() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        WaitUntilIdle(window);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("3 records, 2 regions processed..."));
        QVERIFY(fixture.Errors.empty());
        QCOMPARE(fs::file_size(fixture.Shared + "+All.wdb"), 3u * 84u);
        QCOMPARE(fs::file_size(fixture.Shared + "Norway.wdb"), 2u * 84u);
        QCOMPARE(fs::file_size(fixture.Shared + "Sweden.wdb"), 1u * 84u);
        QCOMPARE(TempHome::Read(fixture.Shared + "Regions.idx"), std::string(RegionsIdx));
    }

    // A build whose copies cannot be installed says so: the report names the folder and the
    // reason, and the status line does not claim a clean install.
    void BuildThatCannotInstallIsReported() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.Window();
        fs::remove_all(fixture.Shared);
        window.ActionBuildExecute();
        WaitUntilIdle(window);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("3 records, 2 regions processed, not installed..."));
        QCOMPARE(fixture.Errors.size(), size_t{1});
        QCOMPARE(fixture.Errors[0].substr(0, fixture.Errors[0].find('\n')),
                 "Cannot install the database in \"" + fixture.Shared +
                     "\". No such file or directory.");
    }

    // Post without a mail system tells where the revisions are and to whom they go; a send that
    // works says so on the status line.
    void PostOutcomesAreShown() {
        TFixture fixture(FHome, std::string(ThreeLines) + "9,9,Added,1,2,3,4,5,6,7,8,9,10,11\r\n");
        TLocationDlg& window = fixture.Window();
        fixture.Mail.Code = 1;
        window.ActionPostExecute();
        // The revisions file is made off the window's thread.
        QVERIFY(window.Busy());
        WaitUntilIdle(window);
        QVERIFY(ProgressBar1Of(window)->isHidden());
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("Revisions written to MyLocations.csv and MyRegions.idx..."));
        QCOMPARE(fixture.Messages.size(), size_t{1});
        QVERIFY(fixture.Messages[0].find(fixture.Program) != std::string::npos);
        QVERIFY(fixture.Messages[0].find(MakerInfo().email) != std::string::npos);

        fixture.Mail.Code = 0;
        window.ActionPostExecute();
        WaitUntilIdle(window);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QString::fromStdString("Revisions sent to " + MakerInfo().email + "..."));
        QCOMPARE(fixture.Messages.size(), size_t{1});

        // Nothing changed: nothing is sent.
        fixture.Write("Norvanta.csv", ThreeLines);
        const size_t sends = fixture.Mail.Messages.size();
        window.ActionPostExecute();
        WaitUntilIdle(window);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("You have not yet made any changes..."));
        QCOMPARE(fixture.Mail.Messages.size(), sends);
        QVERIFY(fixture.Errors.empty());
    }

    // A status text longer than the line is cut with "…" and shown whole as the tooltip; a short
    // one is shown whole with no tooltip. The text itself stays whole.
    void LongStatusTextIsElidedWithItsTooltip() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        auto* status = qobject_cast<TElidedLabel*>(StatusLabelOf(window));
        QVERIFY(status);
        const QString text = QStringLiteral(
            "Installation defaults restored; your files are kept as Norvanta.csv.undone and "
            "Regions.idx.undone...");
        StatusLabelOf(window)->setText(text);
        QCOMPARE(StatusLabelOf(window)->text(), text);
        QVERIFY(status->Elided());
        QVERIFY(status->ShownText().endsWith(QChar(0x2026)));
        QVERIFY(text.startsWith(status->ShownText().chopped(1)));
        QVERIFY(status->fontMetrics().horizontalAdvance(status->ShownText()) <= status->width());
        QCOMPARE(StatusLabelOf(window)->geometry(), QRect(8, 320, 431, 18));
        const QPoint inside(20, 9);
        QHelpEvent help(QEvent::ToolTip, inside, status->mapToGlobal(inside));
        QApplication::sendEvent(status, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), text);
        QToolTip::hideText();
        window.SetStatusText("Ready...");
        QVERIFY(!status->Elided());
        QCOMPARE(status->ShownText(), QStringLiteral("Ready..."));
        QApplication::sendEvent(status, &help);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Build reads the index's sections at each run, whoever changed the index since the window
    // opened: every region of the installed index has its database, and the count says so.
    void BuildUsesTheSectionsOfTheIndexItInstalls() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.Window();
        const std::string index = "[+All]\r\nNorway=2\r\nSweden=1\r\nDenmark=3\r\n"
                                  "[Norway]\r\n[Sweden]\r\n[Denmark]\r\n";
        fixture.Write("Regions.idx", index);
        window.ActionBuildExecute();
        WaitUntilIdle(window);
        // The new index names no sub-region, so every place lies outside the lists, which the
        // status line counts after the usual text.
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("3 records, 3 regions processed...; 3 places look wrong: "
                                "norvanta-db check lists them"));
        QCOMPARE(window.RegionSections(), (TStrings{"+All", "Norway", "Sweden", "Denmark"}));
        // The map of the installed places marks the same places the status line counts.
        TPlaceMapWindow map;
        map.SetRecords(TLocationFile::Open(fixture.Shared + "+All.wdb").ReadAll(), -1,
                       [&] { return PlaceWarnings(fixture.Program); });
        map.WaitForCheck();
        QCOMPARE(map.StatusText(), QStringLiteral("3 places, 3 in red look wrong"));
        QCOMPARE(fs::file_size(fixture.Shared + "Norway.wdb"), 1u * 84u);
        QCOMPARE(fs::file_size(fixture.Shared + "Sweden.wdb"), 2u * 84u);
        QVERIFY(fs::exists(fixture.Shared + "Denmark.wdb"));
        QCOMPARE(TempHome::Read(fixture.Shared + "Regions.idx"), index);
        // A section taken out again is no longer built.
        fixture.Write("Regions.idx", "[+All]\r\nNorway=2\r\n[Norway]\r\n");
        window.ActionBuildExecute();
        WaitUntilIdle(window);
        QVERIFY(StatusLabelOf(window)->text().startsWith(
            QStringLiteral("3 records, 1 regions processed...")));
    }

    void FailingBuildIsReported_data() {
        QTest::addColumn<QString>("fifthLine");
        QTest::addColumn<QString>("report");
        QTest::newRow("not a number") << "1,1,Bad,abc,10,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5"
                                      << "'abc' is not a valid floating point value.";
        // Thirteen fields have the indexes 0 to 12, so asking for the fourteenth, index 13, is the
        // access that fails, and the number in the message is that index, not the count of fields.
        QTest::newRow("13 fields") << "1,1,Short,59.9,10.7,1,94,26.5,18.2,-19.8,4.6,33,-24"
                                   << "List index out of bounds (13)";
    }

    // The report carries the error's text by the full-stop rule, and the file and line on a
    // second line; the status line says the build failed, and the window goes on: a build after
    // mending the line succeeds.
    void FailingBuildIsReported() {
        QFETCH(QString, fifthLine);
        QFETCH(QString, report);
        const std::string good = "1,2,Delta,60.5,5.6,1,12,24,17,-12,5,29,-16,8\r\n";
        TFixture fixture(FHome, ThreeLines + good + fifthLine.toStdString() + "\r\n");
        TLocationDlg& window = fixture.ActiveWindow();
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        WaitUntilIdle(window);
        QCOMPARE(fixture.Errors,
                 std::vector<std::string>{report.toStdString() + "\n" + fixture.Program +
                                          "Norvanta.csv, line 5"});
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("Build failed, nothing installed..."));
        QCOMPARE(fs::file_size(fixture.Program + "+All.wdb"), 4u * 84u);
        QVERIFY(!fs::exists(fixture.Shared + "+All.wdb"));

        fixture.Write("Norvanta.csv", ThreeLines + good);
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        WaitUntilIdle(window);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("4 records, 2 regions processed..."));
        QCOMPARE(fixture.Errors.size(), 1u);
    }

    void SettingsFile_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("contents");
        QTest::addColumn<QString>("editor");
        QTest::newRow("no file") << false << ""
                                 << "/usr/bin/gedit";
        QTest::newRow("no key") << true << "[Settings]\r\nOther=1\r\n"
                                << "/usr/bin/gedit";
        // A key that is there but empty is the user's setting and stays empty; the default editor
        // steps in when the file or the key is missing.
        QTest::newRow("empty key") << true << "[Settings]\r\nEditor=\r\n"
                                   << "";
        QTest::newRow("own editor") << true << "[Settings]\r\nEditor=/usr/bin/kate\r\n"
                                    << "/usr/bin/kate";
    }

    // Read at creation, written back at closing.
    void SettingsFile() {
        QFETCH(bool, exists);
        QFETCH(QString, contents);
        QFETCH(QString, editor);
        TFixture fixture(FHome);
        if (exists)
            fixture.Write("Norvanta.ini", contents.toStdString());
        TLocationDlg& window = fixture.Window();
        QCOMPARE(QString::fromStdString(window.EditorPath()), editor);
        window.show();
        QVERIFY(window.close());
        // The file is opened after close() has returned, because the window writes its settings
        // while closing.
        TIniFile settings(fixture.Program + "Norvanta.ini");
        // The fallback text makes a key that was not written differ from one written with an empty
        // value, which the "empty key" row expects.
        QCOMPARE(QString::fromStdString(settings.ReadString("Settings", "Editor", "(missing)")),
                 editor);
        QVERIFY(fixture.Errors.empty());
    }

    void SettingsWriteFailureIsReportedAndWindowCloses() {
        TFixture fixture(FHome);
        // A folder with the file's name can be neither read nor written as a settings file.
        // Reading at creation then falls back to the default editor without a report, and writing
        // at closing fails for certain.
        fs::create_directory(fixture.Program + "Norvanta.ini");
        TLocationDlg& window = fixture.Window();
        QCOMPARE(window.EditorPath(), std::string("/usr/bin/gedit"));
        window.show();
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QCOMPARE(fixture.Errors, std::vector<std::string>{"Unable to write to " + fixture.Program +
                                                          "Norvanta.ini."});
    }

    // A registry value of the wrong type fails one creation step; the window reports it (a message
    // ending in a quote gets no full stop) and still holds what the later steps read.
    void CreationStepFailureIsReportedAndWindowWorks() {
        {
            TRegistry registry(RootKey::LocalMachine);
            QVERIFY(registry.OpenKey("Software\\Microsoft\\Windows NT\\CurrentVersion", true));
            registry.WriteInteger("RegisteredOwner", 7);
        }
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.Window();
        fs::remove(HiveFile(RootKey::LocalMachine));
        QCOMPARE(fixture.Errors,
                 std::vector<std::string>{"Invalid data type for 'RegisteredOwner'"});
        QCOMPARE(window.RegionSections(), (TStrings{"+All", "Norway", "Sweden"}));
        QCOMPARE(URLLabel1Of(window)->text(), QStringLiteral("www.quorvane.example"));
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("Ready..."));
        window.ActionBuildExecute();
        WaitUntilIdle(window);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("3 records, 2 regions processed..."));
    }

    // Test hands the status text to the dialog and takes back its place text only on accepting.
    void TestActionTakesTheChosenPlaceOnAccept() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        auto* form = new TSelectLocationForm(&window);
        form->SetSharedDataFolder(fixture.Shared);
        form->SetErrorReport([&](const std::string& text) { fixture.Errors.push_back(text); });
        window.SetSelectLocationForm(form);
        window.ActionBuildExecute();
        WaitUntilIdle(window);

        int shown = 0;
        const auto closeWith = [form, &shown](bool accept) {
            QTimer::singleShot(0, form, [form, accept, &shown] {
                shown += form->isVisible();
                accept ? form->accept() : form->reject();
            });
        };
        closeWith(false);
        QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(shown, 1);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("3 records, 2 regions processed..."));

        window.SetStatusText("Beta, Sweden");
        closeWith(true);
        window.ActionTestExecute();
        QCOMPARE(shown, 2);
        QCOMPARE(window.StatusText(), form->LocationText());
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("Beta, Sweden"));

        // The accepted place is on the status line, and the next Test opens on it.
        window.SetStatusText("Gamma, Western");
        closeWith(true);
        window.ActionTestExecute();
        QCOMPARE(shown, 3);
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("Gamma, Norway"));
        std::string shownRegion, shownPlace;
        QTimer::singleShot(0, form, [&] {
            shownRegion = form->ComboBox2Text();
            shownPlace = form->SelectedPlaceText();
            form->accept();
        });
        window.ActionTestExecute();
        QCOMPARE(shownRegion, std::string("Norway"));
        QCOMPARE(shownPlace, std::string("Gamma"));
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("Gamma, Norway"));
        QVERIFY(fixture.Errors.empty());
    }

    // A dropped file without design conditions is offered to be made from its hours.
    void DroppedFileWithoutDesignConditionsIsOfferedItsHours() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        const std::string before = TempHome::Read(fixture.Program + "Norvanta.csv");
        fixture.Write(
            "testville.epw",
            norvanta::test::EpwHeader() +
                norvanta::test::EpwRecords(2001, 1, [](const norvanta::test::TFixtureHour& h) {
                    norvanta::test::TFixtureValues v;
                    v.DryBulb = norvanta::test::Decimal(h.Month - 6 + 0.2 * h.Hour, 1);
                    return v;
                }));
        const std::string file = fixture.Program + "testville.epw";
        // Declined: the file is one that cannot be imported.
        {
            TListAnswers answers(window, {kAdd, "Norway", "Western"});
            DropFiles(window, {file});
            QCOMPARE(answers.Prompts, QStringList{kDropPrompt});
        }
        QCOMPARE(fixture.Questions.size(), size_t(1));
        QVERIFY(fixture.Questions[0].rfind("1 of the dropped files carry no design conditions. "
                                           "Compute them from the files' hourly records?",
                                           0) == 0);
        QCOMPARE(fixture.Errors.size(), size_t(1));
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), before);
        // Accepted: the place is made from the hours.
        fixture.Errors.clear();
        fixture.ConfirmAnswer = true;
        {
            TListAnswers answers(window, {kAdd, "Norway", "Western"});
            DropFiles(window, {file});
        }
        QVERIFY(fixture.Errors.empty());
        QCOMPARE(StatusLabelOf(window)->text().left(13), QStringLiteral("1 place added"));
        QVERIFY(TempHome::Read(fixture.Program + "Norvanta.csv").find("Testville") !=
                std::string::npos);
    }

    // Weather files dropped on the window: region and sub-region from the selection list, the
    // count on the status line, places already there not added again.
    void DroppedWeatherFilesAreImported() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        const std::string before = TempHome::Read(fixture.Program + "Norvanta.csv");
        const std::vector<std::string> files = {WeatherFixture("oslo-2009.epw"),
                                                WeatherFixture("bergen-2013.epw")};
        {
            TListAnswers answers(window, {kAdd, "Norway", "Western"});
            DropFiles(window, files);
            QCOMPARE(answers.Items,
                     (QList<QStringList>{{kAdd, kUpdate},
                                         {"by country (add missing regions)", "Norway", "Sweden"},
                                         {"+All", "Eastern", "Western"}}));
            QCOMPARE(answers.Prompts, (QStringList{kDropPrompt, "Region of the dropped places",
                                                   "Sub-region in Norway"}));
        }
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("2 places added..."));
        const std::string after = TempHome::Read(fixture.Program + "Norvanta.csv");
        QCOMPARE(after, before +
                            "1,2,Oslo Fornebu,59.90,10.75,1.0,94.0,26.5,18.2,-19.8,4.6,30.5,-24,"
                            "9.5\r\n1,2,Bergen Flesland,60.29,5.22,1,50,26.5,18.2,-19.8,4.6,"
                            "30.5,-24,9.5\r\n");
        {
            TListAnswers answers(window, {kAdd, "Norway", "Western"});
            DropFiles(window, {files[0]});
        }
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("0 places added, 1 already in the source..."));
        // Closing the sub-region list leaves everything as it was.
        window.SetStatusText("Ready...");
        {
            TListAnswers answers(window, {kAdd, "Sweden", ""});
            DropFiles(window, {WeatherFixture("stavanger.stat")});
            QCOMPARE(answers.Prompts.size(), 3);
        }
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("Ready..."));
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), after);
        QVERIFY(fixture.Errors.empty());

        // A file that fails is named before anything is chosen; declining the others adds none.
        {
            TListAnswers answers(window, {kAdd, "Sweden", "Svealand"});
            DropFiles(window, {WeatherFixture("stavanger.stat"), WeatherFixture("tromso.ddy")});
            QCOMPARE(answers.Prompts, QStringList{kDropPrompt});
        }
        QCOMPARE(fixture.Questions,
                 std::vector<std::string>{
                     "1 of the 2 dropped files cannot be imported:\n" +
                     WeatherFixture("tromso.ddy") +
                     ": does not carry every value of a place; it lacks: maximum dry bulb, minimum "
                     "dry bulb\n\nAdd the places of the other file?"});
        QVERIFY(fixture.Errors.empty());
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("No places added..."));
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), after);
        // None readable: reported as an error, nothing asked.
        fixture.Questions.clear();
        {
            TListAnswers answers(window, {kAdd, "Sweden", "Svealand"});
            DropFiles(window, {WeatherFixture("tromso.ddy")});
            QCOMPARE(answers.Prompts, QStringList{kDropPrompt});
        }
        QVERIFY(fixture.Questions.empty());
        QCOMPARE(fixture.Errors.size(), size_t(1));
        QCOMPARE(fixture.Errors[0], "None of the dropped files can be imported:\n" +
                                        WeatherFixture("tromso.ddy") +
                                        ": does not carry every value of a place; it lacks: "
                                        "maximum dry bulb, minimum dry bulb.");
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("No places added..."));
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), after);

        // A region without a section has no sub-region to choose.
        fixture.Write("Regions.idx",
                      "[+All]\r\nNorway=1\r\nIceland=6\r\n[Norway]\r\nEastern=1\r\n");
        {
            TListAnswers answers(window, {kAdd, "Iceland"});
            DropFiles(window, {WeatherFixture("stavanger.stat")});
            QCOMPARE(answers.Prompts.size(), 2);
        }
        QCOMPARE(fixture.Errors.size(), size_t(2));
        QCOMPARE(fixture.Errors[1], std::string("Regions.idx names no sub-region of Iceland."));

        // Files that are no weather files are not taken.
        {
            TListAnswers answers(window, {});
            DropFiles(window, {fixture.Program + "Norvanta.csv"});
            QVERIFY(answers.Prompts.isEmpty());
        }
        // A table goes by country: the regions and sub-regions missing are added, no sub-region
        // is asked for, and the status line counts them.
        {
            TListAnswers answers(window, {kAdd, "by country (add missing regions)"});
            DropFiles(window, {WeatherFixture("table-2013.csv")});
            QCOMPARE(answers.Prompts, (QStringList{kDropPrompt, "Region of the dropped places"}));
        }
        QCOMPARE(
            StatusLabelOf(window)->text(),
            QStringLiteral(
                "5 places added, 4 regions and sub-regions added, notes on standard error..."));
        const std::string index = TempHome::Read(fixture.Program + "Regions.idx");
        QVERIFY(index.find("United States=") != std::string::npos);
        QVERIFY(index.find("[Chile]") != std::string::npos);
        // One file in a script that Windows-1252 lacks: the status line says what was written.
        const size_t errors = fixture.Errors.size();
        {
            std::string epw = TempHome::Read(WeatherFixture("oslo-2009.epw"));
            epw.replace(epw.find("Oslo Fornebu"), 12,
                        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0");
            const std::string file = FHome.Write("moskva.epw", epw);
            TListAnswers answers(window, {kAdd, "Norway", "Eastern"});
            DropFiles(window, {file});
        }
        QVERIFY2(fixture.Errors.size() == errors, fixture.Errors.back().c_str());
        QCOMPARE(StatusLabelOf(window)->text(),
                 QString::fromUtf8(
                     "1 place added: the name '\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0' "
                     "holds letters that Windows-1252 lacks; written as 'Moskva'"));
    }

    // The other choice of a drop: the places the files hold are updated from them. The changes
    // are listed as the dry run of `norvanta-db update` lists them and written only on a yes; a
    // second update changes nothing; a file that cannot be read changes nothing.
    void DroppedFilesUpdateThePlacesTheyHold() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        const std::string epw = WeatherFixture("oslo-2009.epw");
        {
            TListAnswers answers(window, {kAdd, "Norway", "Western"});
            DropFiles(window, {epw});
        }
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("1 place added..."));
        // The place edited by hand since: the file's heating brings it back.
        std::string edited = TempHome::Read(fixture.Program + "Norvanta.csv");
        const size_t line = edited.find("1,2,Oslo Fornebu,");
        QVERIFY(line != std::string::npos);
        edited.replace(edited.find(",-19.8,", line), 7, ",-25.0,");
        fixture.Write("Norvanta.csv", edited);
        const std::string change = "~ 1,2,Oslo Fornebu: heating -25.0 \u2192 -19.8\n";

        // Declined: nothing written.
        {
            TListAnswers answers(window, {kUpdate});
            DropFiles(window, {epw});
            QCOMPARE(answers.Items, (QList<QStringList>{{kAdd, kUpdate}}));
        }
        QCOMPARE(fixture.Questions.size(), size_t(1));
        const std::string& question = fixture.Questions[0];
        QVERIFY2(question.rfind("1 place updated, 0 added, 0 unchanged, ", 0) == 0 &&
                     question.ends_with(" not in the sources. Make these changes?\n\n" + change),
                 question.c_str());
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("No places updated..."));
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), edited);
        QVERIFY(!std::filesystem::exists(fixture.Program + "Norvanta.csv.before-update"));

        // Agreed: written, the previous source kept.
        fixture.ConfirmAnswer = true;
        {
            TListAnswers answers(window, {kUpdate});
            DropFiles(window, {epw});
        }
        QVERIFY(fixture.Errors.empty());
        QVERIFY(
            StatusLabelOf(window)->text().startsWith("1 place updated, 0 added, 0 unchanged, "));
        std::string updated = edited;
        updated.replace(updated.find(",-25.0,", line), 7, ",-19.8,");
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), updated);
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv.before-update"), edited);

        // Again: nothing to change, nothing asked.
        fixture.Questions.clear();
        {
            TListAnswers answers(window, {kUpdate});
            DropFiles(window, {epw});
        }
        QVERIFY(fixture.Questions.empty());
        QVERIFY2(StatusLabelOf(window)->text().startsWith(
                     "Nothing to update: 0 places updated, 0 added, 1 unchanged, "),
                 qPrintable(StatusLabelOf(window)->text()));
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), updated);

        // A file that cannot be read: the error, nothing asked or written.
        {
            TListAnswers answers(window, {kUpdate});
            DropFiles(window, {epw, fixture.Program + "gone.epw"});
        }
        QVERIFY(fixture.Questions.empty());
        QCOMPARE(fixture.Errors.size(), size_t(1));
        QVERIFY2(fixture.Errors[0].find("gone.epw") != std::string::npos,
                 fixture.Errors[0].c_str());
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("No places updated..."));
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), updated);

        // A station new to the source is added; its line, Windows-1252 in the source, is listed
        // in UTF-8.
        std::string tromso = TempHome::Read(epw);
        tromso.replace(0, tromso.find('\n'),
                       "LOCATION,Troms\xC3\xB8 Skatt\xC3\xB8ra,Western,NOR,Test Data,010250,69.68,"
                       "18.92,1.0,9.0");
        const std::string tromsoFile = FHome.Write("tromso.epw", tromso);
        fixture.Questions.clear();
        fixture.Errors.clear();
        {
            TListAnswers answers(window, {kUpdate});
            DropFiles(window, {tromsoFile});
        }
        QVERIFY(fixture.Errors.empty());
        QCOMPARE(fixture.Questions.size(), size_t(1));
        QVERIFY2(fixture.Questions[0].find("\n+ 1,") != std::string::npos &&
                     fixture.Questions[0].find(",Troms\xC3\xB8 Skatt\xC3\xB8ra,69.68,") !=
                         std::string::npos,
                 fixture.Questions[0].c_str());
        QVERIFY(TempHome::Read(fixture.Program + "Norvanta.csv")
                    .find(",Troms\xF8 Skatt\xF8ra,69.68,") != std::string::npos);
    }

    // Five files dropped, two of which cannot be read: they are named before any choice, and
    // on a yes the three others are added under the chosen region.
    void DropAddsTheReadableFilesWhenAsked() {
        TFixture fixture(FHome);
        fixture.ConfirmAnswer = true;
        TLocationDlg& window = fixture.ActiveWindow();
        const std::string before = TempHome::Read(fixture.Program + "Norvanta.csv");
        const std::string missing = fixture.Program + "gone.epw";
        {
            TListAnswers answers(window, {kAdd, "Norway", "Western"});
            DropFiles(window,
                      {WeatherFixture("oslo-2009.epw"), missing, WeatherFixture("bergen-2013.epw"),
                       WeatherFixture("tromso.ddy"), WeatherFixture("stavanger.stat")});
            QCOMPARE(answers.Prompts.size(), 3);
        }
        QCOMPARE(fixture.Questions.size(), size_t(1));
        const std::string& question = fixture.Questions[0];
        QVERIFY2(question.rfind("2 of the 5 dropped files cannot be imported:\n" + missing + ": ",
                                0) == 0,
                 question.c_str());
        QVERIFY(question.find("\n" + WeatherFixture("tromso.ddy") + ": ") != std::string::npos);
        QVERIFY(question.find("oslo") == std::string::npos);
        QVERIFY(question.ends_with("Add the places of the other 3 files?"));
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("3 places added..."));
        const std::string after = TempHome::Read(fixture.Program + "Norvanta.csv");
        QCOMPARE(std::count(after.begin() + static_cast<long>(before.size()), after.end(), '\n'),
                 3);
        QVERIFY(fixture.Errors.empty());
    }

    // The build runs off the window's thread: a timer keeps firing during a large build, and
    // the status line counts the records converted.
    void BuildRunsWhileTheEventLoopTurns() {
        TFixture fixture(FHome, ManyPlaces(1, 300000));
        TLocationDlg& window = fixture.ActiveWindow();
        int ticksWhileBusy = 0;
        QStringList statuses;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            if (!window.Busy())
                return;
            ++ticksWhileBusy;
            if (statuses.isEmpty() || statuses.back() != StatusLabelOf(window)->text())
                statuses << StatusLabelOf(window)->text();
        });
        timer.start(1);
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        QVERIFY(window.Busy());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        WaitUntilIdle(window);
        QVERIFY2(ticksWhileBusy >= 3, qPrintable(QString::number(ticksWhileBusy)));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("300000 records, 2 regions processed..."));
        const QRegularExpression converting(
            QStringLiteral("^Converting\\.\\.\\. ([0-9]+) records$"));
        long long last = 0;
        for (const QString& status : statuses) {
            const QRegularExpressionMatch match = converting.match(status);
            if (!match.hasMatch())
                continue;
            QVERIFY(match.captured(1).toLongLong() > last);
            last = match.captured(1).toLongLong();
        }
        QVERIFY2(last > 0 && last < 300000, qPrintable(statuses.join(QStringLiteral(" | "))));
        QCOMPARE(fs::file_size(fixture.Shared + "+All.wdb"), 300000u * 84u);
        QVERIFY(fixture.Errors.empty());
    }

    void CloseDuringBuild_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("installed");
        // Keeping the window open does not touch the build, so it ends normally and installs. The
        // choice travels as an int and is turned back into a TCloseChoice in the test.
        QTest::newRow("keep open") << int(TCloseChoice::KeepOpen) << false << true;
        QTest::newRow("finish, then close") << int(TCloseChoice::FinishThenClose) << true << true;
        QTest::newRow("stop and close") << int(TCloseChoice::StopAndClose) << true << false;
    }

    // Closing the window during a build asks: keep it open, finish the build and close, or stop
    // the build and close with the installed database as it was.
    void CloseDuringBuild() {
        QFETCH(int, choice);
        QFETCH(bool, closed);
        QFETCH(bool, installed);
        TFixture fixture(FHome, ManyPlaces(2, 300000));
        fixture.CloseChoice = TCloseChoice(choice);
        const std::string oldAll = "the database installed before";
        std::ofstream(fixture.Shared + "+All.wdb", std::ios::binary) << oldAll;
        TLocationDlg& window = fixture.ActiveWindow();
        window.ActionBuildExecute();
        QVERIFY(window.Busy());
        window.close();
        QCOMPARE(fixture.Questions.size(), size_t(1));
        QVERIFY(fixture.Questions[0].rfind("A build is running.", 0) == 0);
        QVERIFY(window.isVisible());
        WaitUntilIdle(window);
        QTRY_COMPARE(!window.isVisible(), closed);
        QCOMPARE(TempHome::Read(fixture.Shared + "+All.wdb") != oldAll, installed);
        QCOMPARE(StatusLabelOf(window)->text(),
                 installed ? QStringLiteral("300000 records, 2 regions processed...")
                           : QStringLiteral("Build stopped, nothing installed..."));
        QVERIFY(fixture.Errors.empty());
    }

    // While the question about closing is open the build converts on but does not install: a
    // stop answered after the conversion has ended still leaves the installed databases as they
    // were. Once the install is under way the question says so.
    void CloseQuestionHoldsTheInstall() {
        TFixture fixture(FHome, ManyPlaces(2, 300000));
        const std::string oldAll = "the database installed before";
        std::ofstream(fixture.Shared + "+All.wdb", std::ios::binary) << oldAll;
        bool convertedWhileAsked = false;
        fixture.Customize = [&](TLocationDlgServices& services) {
            services.AskCloseWhileBusy = [&](const std::string& text) {
                fixture.Questions.push_back(text);
                // The user reads the question for a while: the build's own files are finished
                // meanwhile, and the install would follow at once.
                const auto start = std::chrono::steady_clock::now();
                while (!fs::exists(fixture.Program + "Sweden.wdb") &&
                       std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                convertedWhileAsked = fs::exists(fixture.Program + "Sweden.wdb");
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                return TCloseChoice::StopAndClose;
            };
        };
        TLocationDlg& window = fixture.ActiveWindow();
        window.ActionBuildExecute();
        window.close();
        WaitUntilIdle(window);
        QVERIFY(convertedWhileAsked);
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(TempHome::Read(fixture.Shared + "+All.wdb"), oldAll);
        QVERIFY(!fs::exists(fixture.Shared + "Sweden.wdb"));
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("Build stopped, nothing installed..."));
        QVERIFY(fixture.Errors.empty());
    }

    // The same for an import: while the question is open the import reads on but does not
    // write, so "Stop and close" adds nothing, however long the user took to answer.
    void CloseQuestionHoldsTheImport() {
        TFixture fixture(FHome, ManyPlaces(1, 2000000));
        const std::string before = TempHome::Read(fixture.Program + "Norvanta.csv");
        bool readWhileAsked = false;
        fixture.Customize = [&](TLocationDlgServices& services) {
            services.AskCloseWhileBusy = [&](const std::string& text) {
                fixture.Questions.push_back(text);
                // The events go on while the user reads the question, as under a question
                // box, and the import reads on: its bar is full once it has read every file and
                // goes to its write, which must wait for the answer.
                const QProgressBar* bar = ProgressBar1Of(fixture.Window());
                readWhileAsked = QTest::qWaitFor(
                    [bar] {
                        return bar->isVisible() && bar->maximum() > 0 &&
                               bar->value() == bar->maximum();
                    },
                    20000);
                return TCloseChoice::StopAndClose;
            };
        };
        TLocationDlg& window = fixture.ActiveWindow();
        TListAnswers answers(window, {kAdd, "Norway", "Western"});
        DropFiles(window, {WeatherFixture("oslo-2009.epw"), WeatherFixture("bergen-2013.epw")},
                  false);
        // The files are read first; the import starts once the three lists are answered. Its
        // source is large enough that the import is still reading when the window is closed.
        QTRY_COMPARE(answers.Prompts.size(), 3);
        QVERIFY(window.Busy());
        window.close();
        QCOMPARE(answers.Prompts.size(), 3);
        WaitUntilIdle(window);
        QCOMPARE(fixture.Questions.size(), size_t(1));
        QVERIFY(fixture.Questions[0].rfind("Places are being added", 0) == 0);
        QVERIFY(readWhileAsked);
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), before);
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("Import stopped, nothing added..."));
        QVERIFY(fixture.Errors.empty());
    }

    // Escape stops a build before it installs; nothing is reported as an error.
    void EscapeStopsABuild() {
        TFixture fixture(FHome, ManyPlaces(2, 300000));
        TLocationDlg& window = fixture.ActiveWindow();
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        QTest::keyClick(&window, Qt::Key_Escape);
        WaitUntilIdle(window);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("Build stopped, nothing installed..."));
        QVERIFY(!fs::exists(fixture.Shared + "+All.wdb"));
        QVERIFY(fixture.Errors.empty());
        QVERIFY(ActionBuildOf(window)->isEnabled());
    }

    void FailedLaunchesSayWhatToDo_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("advice");
        QTest::newRow("Help") << "Help"
                              << "No program could show the help page ";
        QTest::newRow("Index") << "Index"
                               << "No text editor could open ";
        QTest::newRow("link") << "link"
                              << "No program could show http://www.quorvane.example";
    }

    // Help, Index and the link each report a launch that fails: the system's reason first, then
    // what the user can do.
    void FailedLaunchesSayWhatToDo() {
        QFETCH(QString, action);
        QFETCH(QString, advice);
        TFixture fixture(FHome);
        fixture.Launcher.Result =
            TLaunchResult{ENOENT, "Unable to find terminal required for application"};
        TLocationDlg& window = fixture.ActiveWindow();
        if (action == "Help")
            QTest::keyClick(&window, Qt::Key_H, Qt::AltModifier);
        else if (action == "Index")
            QTest::keyClick(&window, Qt::Key_I, Qt::AltModifier);
        else {
            URLLabel1Of(window)->setFocus();
            QTest::keyClick(URLLabel1Of(window), Qt::Key_Return);
        }
        QCOMPARE(fixture.Launcher.Launches.size(), size_t(1));
        QCOMPARE(fixture.Errors.size(), size_t(1));
        const std::string& report = fixture.Errors[0];
        QVERIFY2(report.rfind("Unable to find terminal required for application.\n" +
                                  advice.toStdString(),
                              0) == 0,
                 report.c_str());
    }

    void FailedSendIsReported_data() {
        QTest::addColumn<QString>("said");
        // What is expected between the first line of the report and the line about the revisions.
        // It brings its own line break, so the row without a reason leaves no empty line.
        QTest::addColumn<QString>("reportLines");
        QTest::newRow("nothing said") << ""
                                      << "";
        QTest::newRow("sendmail's reason")
            << "/usr/sbin/sendmail exited with status 78:\nsendmail: no configuration"
            << "/usr/sbin/sendmail exited with status 78:\nsendmail: no configuration\n";
    }

    // A send that the mail system refuses says why, in the mail program's own words when it
    // gave some, and where the revisions are.
    void FailedSendIsReported() {
        QFETCH(QString, said);
        QFETCH(QString, reportLines);
        TFixture fixture(FHome, std::string(ThreeLines) + "9,9,Added,1,2,3,4,5,6,7,8,9,10,11\r\n");
        TLocationDlg& window = fixture.Window();
        fixture.Mail.Code = 2;
        fixture.Mail.Error = said.toStdString();
        window.ActionPostExecute();
        WaitUntilIdle(window);
        QCOMPARE(StatusLabelOf(window)->text(), QStringLiteral("Error sending email..."));
        QCOMPARE(fixture.Errors.size(), size_t(1));
        QCOMPARE(fixture.Errors[0],
                 "Error sending email: the mail system refused the message (code 2).\n" +
                     reportLines.toStdString() +
                     "Your revisions are in MyLocations.csv and MyRegions.idx in the program "
                     "folder\n" +
                     fixture.Program + "\nPlease send these two files to " + MakerInfo().email +
                     ".");
    }

    // Tab goes down the button column and on to the link, each showing its focus; Space and
    // Return act as a click.
    void KeyboardReachesEveryButtonAndTheLink() {
        TFixture fixture(FHome);
        TLocationDlg& window = fixture.ActiveWindow();
        const std::vector<QWidget*> order = {IndexOf(window), EditOf(window),     BuildOf(window),
                                             HelpOf(window),  TestOf(window),     PostOf(window),
                                             UndoOf(window),  URLLabel1Of(window)};
        // The first button has the focus first: a Space at the start presses no link.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(IndexOf(window)));
        IndexOf(window)->setFocus();
        QTRY_VERIFY(IndexOf(window)->hasFocus());
        for (size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(order[i]->hasFocus(), qPrintable(order[i]->objectName()));
        }
        // The focus shows.
        for (QWidget* widget :
             {static_cast<QWidget*>(BuildOf(window)), static_cast<QWidget*>(URLLabel1Of(window))}) {
            widget->setFocus();
            const QImage focused = widget->grab().toImage();
            TestOf(window)->setFocus();
            QVERIFY(focused != widget->grab().toImage());
        }

        BuildOf(window)->setFocus();
        QTest::keyClick(BuildOf(window), Qt::Key_Space);
        WaitUntilIdle(window);
        QCOMPARE(StatusLabelOf(window)->text(),
                 QStringLiteral("3 records, 2 regions processed..."));
        // The button pressed has the focus again, not the link: the next Space builds again.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(BuildOf(window)));
        PostOf(window)->setFocus();
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        WaitUntilIdle(window);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(PostOf(window)));
        UndoOf(window)->setFocus();
        fixture.Write("Norvanta.csv", "edited\r\n");
        QTest::keyClick(UndoOf(window), Qt::Key_Return);
        QCOMPARE(TempHome::Read(fixture.Program + "Norvanta.csv"), std::string(ThreeLines));
        URLLabel1Of(window)->setFocus();
        QTest::keyClick(URLLabel1Of(window), Qt::Key_Space);
        QCOMPARE(fixture.Launcher.Launches.size(), size_t(1));
        QCOMPARE(fixture.Launcher.Launches[0].Path, std::string("http://www.quorvane.example"));
        QVERIFY(fixture.Errors.empty());
    }
};

// Supplies main() with an application object and runs the slots of MainTest. The include after it
// is needed because the class with Q_OBJECT is declared in a .cpp file, so its generated code has
// to be compiled in here.
QTEST_MAIN(MainTest)
#include "Main_qtest.moc"
