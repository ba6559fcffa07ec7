// Drives the real selection list dialog: each case acts on the form from a timer while Execute
// runs its modal loop, then checks what Execute handed back.
#include "widgets/QvUSelect.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace norvanta;
using Items = std::vector<std::string>;

// Lets the Items column of Preselection_data travel through QVariant, which QFETCH reads from. The
// macro specialises a Qt template and therefore has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(Items)

namespace {

// Runs Execute and calls `act` with the shown form. A form left open is cancelled after a few
// seconds, so a missing close fails the test instead of hanging it.
bool ExecuteWith(TUSelectDlg& dlg, std::function<void(TUSelect&)> act) {
    // A zero timer fires once an event loop runs, which here is the modal loop inside Execute, so
    // it must be set before that call. Capturing dlg by reference holds because Execute blocks
    // until the form is closed.
    QTimer::singleShot(0, [&dlg, act] {
        TUSelect* form = dlg.Form();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        // Passing the form as context object drops this timer when the form is destroyed first, so
        // the lambda never touches a dead form.
        QTimer::singleShot(5000, form, [form] { form->reject(); });
        act(*form);
    });
    return dlg.Execute();
}

// Returns the text of the preselected row, or an empty string. A list can have a current item that
// is not selected, so both are asked for.
QString CurrentText(const TUSelect& form) {
    auto* item = form.ListBox->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void Accept(TUSelect& form) {
    QTest::mouseClick(form.AcceptBtn, Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class QvUSelectTest : public QObject {
    Q_OBJECT

private slots:
    // The dialog has its own meta-object, so that qobject_cast and style sheets can tell it apart.
    void HasItsOwnMetaObject() {
        TUSelect form;
        QCOMPARE(form.metaObject()->className(), "norvanta::TUSelect");
        // The cast to QDialog hides the static type, so qobject_cast has to find TUSelect through
        // the meta-object. Without Q_OBJECT in the dialog class, className would give the name of
        // a base class.
        QVERIFY(qobject_cast<TUSelect*>(static_cast<QDialog*>(&form)) != nullptr);
    }

    void FormLayout() {
        TUSelectDlg dlg;
        dlg.SetItems({"b", "a", "C"});
        // Everything is copied out while the form is open, because Form() is null again once
        // Execute has returned, as the last check here confirms.
        QString caption, statusText;
        QStringList shown;
        QPoint place;
        QSize size;
        QRect toolBar, acceptBtn, listBox, statusBar;
        bool named = false;
        ExecuteWith(dlg, [&](TUSelect& form) {
            toolBar = form.ToolBar->geometry();
            acceptBtn = form.AcceptBtn->geometry();
            listBox = form.ListBox->geometry();
            statusBar = form.StatusBar->geometry();
            caption = form.windowTitle();
            statusText = form.StatusText();
            for (int i = 0; i < form.ListBox->count(); ++i)
                shown << form.ListBox->item(i)->text();
            place = form.pos();
            size = form.size();
            named =
                form.findChild<QToolBar*>("ToolBar") && form.findChild<QListWidget*>("ListBox") &&
                form.findChild<QToolButton*>("AcceptBtn") &&
                form.findChild<QStatusBar*>("StatusBar") && form.AcceptBtn->text() == "&Accept" &&
                form.ListBox->selectionMode() == QAbstractItemView::SingleSelection;
            form.reject();
        });
        QCOMPARE(caption, QString("Select"));
        QCOMPARE(statusText, QString("Ready..."));
        QCOMPARE(shown, QStringList({"b", "a", "C"}));
        QCOMPARE(place, QPoint(299, 169));
        QCOMPARE(size, QSize(229, 265));
        // The button right below the bar's top edge, as large as its hover frame.
        QCOMPARE(toolBar, QRect(0, 0, 229, 23));
        QCOMPARE(acceptBtn, QRect(0, 2, 41, 21));
        // The three parts fill the height without a gap: the bar takes 0 to 23, the list 23 + 223
        // = 246, and the status bar 246 + 19 = 265.
        QCOMPARE(listBox, QRect(0, 23, 229, 223));
        QCOMPARE(statusBar, QRect(0, 246, 229, 19));
        QVERIFY(named);
        QVERIFY(!dlg.Form());
    }

    void Prompt() {
        TUSelectDlg dlg;
        dlg.SetItems({"a"});
        // Byte B0 is the degree sign in Windows-1252, so the check below also covers the decoding
        // of the prompt.
        dlg.SetPrompt("Please select the Editor program you want to use \xB0...");
        QString statusText;
        QSize size;
        ExecuteWith(dlg, [&](TUSelect& form) {
            statusText = form.StatusText();
            size = form.size();
            form.reject();
        });
        QCOMPARE(statusText,
                 QString::fromUtf8("Please select the Editor program you want to use °..."));
        // A prompt wider than the laid-out dialog widens it, to show the prompt whole.
        QVERIFY2(size.width() > 229, qPrintable(QString::number(size.width())));
        // The prompt may change the width alone; the height stays that of the plain layout.
        QCOMPARE(size.height(), 265);
    }

    // Long paths and many items widen and heighten the dialog to show them whole, as far as the
    // screen allows; the whole dialog stays on the screen.
    void SizesToItsContentWithinTheScreen() {
        TUSelectDlg dlg;
        std::vector<std::string> items;
        for (int i = 0; i < 30; ++i)
            items.push_back("/home/someone/.local/share/applications/editors/version-" +
                            std::to_string(i) + "/bin/my-text-editor");
        dlg.SetItems(items);
        dlg.SetPrompt("Please select the Editor program you want to use...");
        int widest = 0;
        bool allShown = true;
        QRect frame, available;
        ExecuteWith(dlg, [&](TUSelect& form) {
            // The right edge of a row's text is the row's left edge plus the advance of the text.
            // The largest of these is compared with the viewport, which leaves out the list's
            // border and scroll bar.
            for (int i = 0; i < form.ListBox->count(); ++i)
                widest =
                    std::max(widest, form.ListBox->visualItemRect(form.ListBox->item(i)).left() +
                                         form.ListBox->fontMetrics().horizontalAdvance(
                                             form.ListBox->item(i)->text()));
            allShown = widest <= form.ListBox->viewport()->width();
            frame = form.frameGeometry();
            available = form.screen()->availableGeometry();
            form.reject();
        });
        // On a screen too narrow for the paths the texts may be cut, but then the frame has to use
        // the available width up to 8 pixels.
        QVERIFY2(allShown || frame.width() >= available.width() - 8,
                 qPrintable(QStringLiteral("%1 in %2").arg(widest).arg(frame.width())));
        QVERIFY(frame.height() > 265);
        QVERIFY(available.contains(frame));
    }

    // Items and selections are kept as bytes, since some rows are not valid UTF-8. The preselected
    // column holds the text as displayed, the chosen column the bytes that SelectedItem must
    // return.
    void Preselection_data() {
        QTest::addColumn<Items>("items");
        QTest::addColumn<QByteArray>("selected");
        QTest::addColumn<QString>("preselected");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<bool>("paths");
        // Ignoring case, "/OPT/gedit/GEDIT" equals both the second and the third item; the earlier
        // one is taken, and it comes back in its own spelling, not in that of the request.
        QTest::newRow("other case")
            << Items{"/usr/bin/gedit", "/opt/GEDIT/gedit", "/opt/gedit/gedit"}
            << QByteArray("/OPT/gedit/GEDIT") << QString("/opt/GEDIT/gedit")
            << QByteArray("/opt/GEDIT/gedit") << false;
        // Bytes C9 and E9 are the capital and small e with acute in Windows-1252, so ignoring case
        // must reach beyond ASCII letters.
        QTest::newRow("accented letters in other case")
            << Items{"/usr/bin/ed", "/home/Jos\xE9/ed"} << QByteArray("/HOME/JOS\xC9/ED")
            << QString::fromUtf8("/home/José/ed") << QByteArray("/home/Jos\xE9/ed") << false;
        QTest::newRow("no match takes the first")
            << Items{"b", "a"} << QByteArray("z") << QString("b") << QByteArray("b") << false;
        QTest::newRow("empty selection takes the first")
            << Items{"b", "a"} << QByteArray() << QString("b") << QByteArray("b") << false;
        // Paths are shown decoded from UTF-8 and matched by their exact bytes.
        QTest::newRow("paths, exact bytes")
            << Items{"/home/ДОМ/ed", "/home/дом/ed", "/home/\xFF/ed"} << QByteArray("/home/дом/ed")
            << QString::fromUtf8("/home/дом/ed") << QByteArray("/home/дом/ed") << true;
        // The byte FF is displayed as U+FFFD yet must be returned unchanged, so the result cannot
        // be rebuilt from the displayed text.
        QTest::newRow("paths, no UTF-8")
            << Items{"/usr/bin/ed", "/home/\xFF/ed"} << QByteArray("/home/\xFF/ed")
            << QString::fromUtf8("/home/\uFFFD/ed") << QByteArray("/home/\xFF/ed") << true;
        // With path items "/opt/ed" does not match "/opt/ED", so the first item is preselected as
        // for any selection without a match.
        QTest::newRow("paths, other case is another file")
            << Items{"/usr/bin/ed", "/opt/ED"} << QByteArray("/opt/ed") << QString("/usr/bin/ed")
            << QByteArray("/usr/bin/ed") << true;
    }
    void Preselection() {
        QFETCH(Items, items);
        QFETCH(QByteArray, selected);
        QFETCH(QString, preselected);
        QFETCH(QByteArray, chosen);
        QFETCH(bool, paths);
        TUSelectDlg dlg;
        dlg.SetItems(items);
        dlg.SetPathItems(paths);
        dlg.SetSelectedItem(selected.toStdString());
        QString seen;
        bool accepted = ExecuteWith(dlg, [&](TUSelect& form) {
            // Read before accepting, so that a wrong preselection and a wrong result show up as
            // separate failures.
            seen = CurrentText(form);
            Accept(form);
        });
        QCOMPARE(seen, preselected);
        QVERIFY(accepted);
        QCOMPARE(QByteArray::fromStdString(dlg.SelectedItem()), chosen);
    }

    void TheLastChoiceIsPreselectedNextTime() {
        TUSelectDlg dlg;
        dlg.SetItems({"a", "b", "c"});
        QVERIFY(ExecuteWith(dlg, [](TUSelect& form) {
            form.ListBox->setCurrentRow(2);
            Accept(form);
        }));
        QCOMPARE(dlg.SelectedItem(), std::string("c"));
        QString seen;
        // The second run sets no selection: "c" can come only from what the first run left in dlg.
        // The text is read before close(), which empties the choice.
        ExecuteWith(dlg, [&](TUSelect& form) {
            seen = CurrentText(form);
            form.close();
        });
        QCOMPARE(seen, QString("c"));
    }

    void CloseButtonCancelsAndEmptiesTheChoice() {
        TUSelectDlg dlg;
        dlg.SetItems({"a", "b"});
        dlg.SetSelectedItem("b");
        bool accepted = ExecuteWith(dlg, [](TUSelect& form) { form.close(); });
        QVERIFY(!accepted);
        QCOMPARE(dlg.SelectedItem(), std::string());
        QString seen;
        // Had the cancelled run kept "b", this run would preselect it. Seeing "a" shows that the
        // choice was emptied and the first item taken instead.
        ExecuteWith(dlg, [&](TUSelect& form) {
            seen = CurrentText(form);
            form.close();
        });
        QCOMPARE(seen, QString("a"));
    }

    void AcceptOnAnEmptyList() {
        TUSelectDlg dlg;
        dlg.SetSelectedItem("stale");
        // Execute returning true means that the dialog was accepted, not that something was
        // chosen. Callers have to check SelectedItem for an empty string, which here also replaces
        // the old "stale".
        QVERIFY(ExecuteWith(dlg, Accept));
        QCOMPARE(dlg.SelectedItem(), std::string());
    }

    void AcceptWithNothingSelected() {
        TUSelectDlg dlg;
        dlg.SetItems({"a", "b"});
        QVERIFY(ExecuteWith(dlg, [](TUSelect& form) {
            // Clearing the selection leaves the current item in place, so the empty result shows
            // that the selected state decides, not the current row.
            form.ListBox->clearSelection();
            Accept(form);
        }));
        QCOMPARE(dlg.SelectedItem(), std::string());
    }

    void DoubleClickAccepts() {
        TUSelectDlg dlg;
        dlg.SetItems({"a", "b", "c"});
        bool accepted = ExecuteWith(dlg, [](TUSelect& form) {
            QRect rect = form.ListBox->visualItemRect(form.ListBox->item(1));
            // visualItemRect gives viewport coordinates, so the double click is sent to the
            // viewport and not to the list widget around it.
            QTest::mouseDClick(form.ListBox->viewport(), Qt::LeftButton, {}, rect.center());
        });
        QVERIFY(accepted);
        QCOMPARE(dlg.SelectedItem(), std::string("b"));
    }

    void KeysAccept_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("onButton");
        // Key and modifiers are stored as int and cast back in KeysAccept. The keypad's Enter is a
        // key of its own and arrives with KeypadModifier, hence its separate row.
        QTest::newRow("Return in the list") << int(Qt::Key_Return) << 0 << false;
        QTest::newRow("Enter in the list")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
        QTest::newRow("Space in the list") << int(Qt::Key_Space) << 0 << false;
        QTest::newRow("Return on Accept") << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("Alt+A") << int(Qt::Key_A) << int(Qt::AltModifier) << false;
    }

    // The list is accepted by keyboard: Return and Enter as with a default button, Space on
    // the list, and Accept's Alt letter; the item moved to with the arrow keys is taken.
    void KeysAccept() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, onButton);
        TUSelectDlg dlg;
        dlg.SetItems({"a", "b", "c"});
        const bool accepted = ExecuteWith(dlg, [&](TUSelect& form) {
            // Keyboard focus and the Alt+A shortcut depend on the form being the active window, so
            // the keys are sent after that is reached.
            QApplication::setActiveWindow(&form);
            // On failure QVERIFY leaves only the lambda; the form then stays open until the timer
            // in ExecuteWith rejects it.
            QVERIFY(QTest::qWaitForWindowActive(&form));
            form.ListBox->setFocus();
            // Moves from the preselected "a" to "b" while the list has the focus. The result "b"
            // thus differs from what accepting the untouched dialog would give.
            QTest::keyClick(form.ListBox, Qt::Key_Down);
            QWidget* target = onButton ? static_cast<QWidget*>(form.AcceptBtn)
                                       : static_cast<QWidget*>(form.ListBox);
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        });
        QVERIFY(accepted);
        QCOMPARE(dlg.SelectedItem(), std::string("b"));
    }

    // Escape still closes the list unanswered; Ctrl+Space keeps its list meaning.
    void OtherKeysDoNotAccept() {
        TUSelectDlg dlg;
        dlg.SetItems({"a", "b"});
        bool stillOpen = false;
        const bool accepted = ExecuteWith(dlg, [&](TUSelect& form) {
            form.ListBox->setFocus();
            QTest::keyClick(form.ListBox, Qt::Key_Space, Qt::ControlModifier);
            // Noted between the two keys, since Escape closes the form and would hide whether
            // Ctrl+Space had already done so.
            stillOpen = form.isVisible();
            QTest::keyClick(form.ListBox, Qt::Key_Escape);
        });
        QVERIFY(stillOpen);
        QVERIFY(!accepted);
        QCOMPARE(dlg.SelectedItem(), std::string());
    }

    // Over the window it belongs to: where the list stands to the main window in its layout,
    // wherever that window was moved.
    void OpensOverItsOwnerWindow_data() {
        QTest::addColumn<QPoint>("owner");
        QTest::newRow("laid-out place") << QPoint(310, 211);
        QTest::newRow("moved") << QPoint(500, 300);
    }

    void OpensOverItsOwnerWindow() {
        QFETCH(QPoint, owner);
        QWidget window;
        window.resize(449, 350);
        window.move(owner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TUSelectDlg dlg;
        dlg.SetItems({"a"});
        QPoint place;
        // ExecuteWith calls Execute without an owner, so this test sets its own timer and passes
        // the window itself.
        QTimer::singleShot(0, [&] {
            place = dlg.Form()->pos();
            dlg.Form()->reject();
        });
        dlg.Execute(&window);
        // The list stands 11 left of and 42 above its owner: an owner at (310, 211) gives (299,
        // 169), the place FormLayout expects, and one at (500, 300) gives (489, 258). The window's
        // actual position is used because a window manager may not honour the requested one.
        QCOMPARE(place, window.pos() + QPoint(299 - 310, 169 - 211));
    }
};

QTEST_MAIN(QvUSelectTest)
#include "QvUSelect_qtest.moc"
