// The least an idle program of Qt's widgets costs on the display: a window
// of the map window's default size, shown, and a timer of 16 ms, the
// GUI's idle interval, that does nothing when it fires. bench/gui_idle.py
// compiles it and runs it beside Topowatcher, on the same display, and
// reads its processor time and wake-ups the same way.
//
//   c++ -O2 -fPIC gui_idle_floor.cpp $(pkg-config --cflags --libs Qt6Widgets)
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Idle floor");
    window.resize(600, 400);
    window.show();
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, [] {});
    idle.start(16);
    return application.exec();
}
