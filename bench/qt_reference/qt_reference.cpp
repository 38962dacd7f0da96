// The start-up reference: the least a Qt Widgets program does to show one
// window of Tunedeck's size, then it waits until it is ended. With --text
// the window also shows a line of text in the default font, which makes Qt
// load the desktop's font configuration as Tunedeck's display does.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Qt reference");
    window.resize(326, 110);
    if (withText) new QLabel("Tunedeck 0.86", &window);
    window.show();
    return app.exec();
}
