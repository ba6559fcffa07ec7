// The yardstick for the start-up benchmark: the least a Qt Widgets program does to show a window
// of the main window's size, one label in it.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("One label"));
    window.setFixedSize(449, 350);
    auto* label = new QLabel(QStringLiteral("Ready..."), &window);
    label->setGeometry(8, 320, 431, 18);
    window.show();
    return QApplication::exec();
}
