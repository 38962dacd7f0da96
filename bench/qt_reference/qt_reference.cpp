// The start-up reference: the least a Qt Widgets program does to show one
// window of Tunedeck's size, then it waits until it is ended.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Qt reference");
    window.resize(326, 110);
    window.show();
    return app.exec();
}
