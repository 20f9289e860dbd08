// The daemon's side of the GUI's map picture test and of the map window
// benchmark, a program of its own because the daemon's drawing surface and
// the GUI's are two bodies of one interface that no program links both of.
// It opens a map file as the daemon opens its maps (the subsystems the
// daemon installs, its application object on a settings folder, control
// socket and system log of its own) and answers the map's "*map.png" web
// method into memory:
//
//   tq_daemon_map_picture <map file> <png file>
//       writes the PNG of the reply's body and prints the map's content
//       area, which the picture shows, as "content <top> <left> <bottom>
//       <right>" (map coordinates), the upper-left of the map's first
//       vertex, "vertex <h> <v>", then the boxes of the vertex labels in
//       the picture, "label <top> <left> <bottom> <right>" a line (the
//       daemon's fonts measured both); status 1 when the map does not open
//       or the method writes no picture
//   tq_daemon_map_picture --time-png <n> <map file>
//       answers the method n times after one warm-up, printing the
//       seconds of each request on a line of its own
//   tq_daemon_map_picture --time-load <n> <map file>
//       opens and closes the map n times, printing the seconds of each
//       opening (from the file to the map's view made)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CTQDaemonApplication.h"
#include "CVertexPane.h"
#include "FakeWebStream.h"
#include "RTQDaemonConfig.h"
#include "RTQDoc.h"
#include "SysLogMessages.h"
#include "TestSupport.h"
#include "UDaemonSubsystems.h"
#include "XFile.h"
#include "XPlatform.h"
#include "XSysLog.h"
#include "../../mapview/support/LabelBoxes.h"

namespace {

class QuietDebug : public XDebugBase {
public:
    void PrintPtr(const void*, SInt32) override {}
};

// The daemon's application object as the program makes it, in a folder of
// its own; taken down at the end of the scope.
class DaemonSide {
public:
    DaemonSide() {
        itsConfig.SetSettingsFolder(itsDir.File("settings").c_str());
        itsConfig.SetControlSocket(itsDir.File("ipc").c_str());
        RTQDaemonConfig::Install(&itsConfig);
        itsLogFd = tqtest::BindSysLogSocket(itsDir.File("log"));
        XSysLog::SetSocketPath(itsDir.File("log").c_str());
        UDaemonSubsystems::Install();
        itsApp = New<CTQDaemonApplication>([](CTQDaemonApplication* a) {
            gDaemon = a;
            a->ITQDaemonApp();
        });
    }
    ~DaemonSide() {
        itsApp->Exit();
        CObject::ForgetCObject(&itsApp);
        gDaemon = nullptr;
        XSysLog::SetSocketPath(nullptr);
        if (itsLogFd >= 0) close(itsLogFd);
        RTQDaemonConfig::Install(nullptr);
    }
    DaemonSide(const DaemonSide&) = delete;
    DaemonSide& operator=(const DaemonSide&) = delete;

    // The log's lines so far are read and dropped, so a long run never
    // fills the socket's buffer.
    void DropLog() { tqtest::SysLogMessages(itsLogFd); }

private:
    tqtest::TempDir itsDir;
    RTQDaemonConfig itsConfig;
    int itsLogFd = -1;
    CTQDaemonApplication* itsApp = nullptr;
};

// The body of one "*map.png" reply; empty when the method wrote no
// picture.
std::string MapPNG(RTQDoc doc) {
    auto* reply = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    std::string body;
    if (doc.DoHTMLMethod(reply, "*map.png"_p) && !reply->itsHeader.empty()) body = reply->Body();
    reply->Dispose();
    return body;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Usage() {
    fprintf(stderr,
            "Usage: tq_daemon_map_picture <map file> <png file>\n"
            "       tq_daemon_map_picture --time-png <n> <map file>\n"
            "       tq_daemon_map_picture --time-load <n> <map file>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return Usage();
    const bool timed = argc == 4;
    if (timed && strcmp(argv[1], "--time-png") != 0 && strcmp(argv[1], "--time-load") != 0) return Usage();
    const int count = timed ? atoi(argv[2]) : 0;
    if (timed && count < 1) return Usage();
    const char* mapPath = argv[timed ? 3 : 1];

    // The program's resources (the built-in icons among them) are appended
    // to this file, as to the daemon's.
    const char* self[] = {argv[0]};
    XPlatformParseArguments(1, self);
    static QuietDebug quiet;
    gDebug = &quiet;

    int status = 0;
    {
        DaemonSide daemon;
        XFile file(mapPath);
        if (timed && strcmp(argv[1], "--time-load") == 0) {
            for (int i = 0; i < count && status == 0; ++i) {
                RTQDoc doc;
                const auto start = std::chrono::steady_clock::now();
                const OSErr error = RTQDoc::OpenFile(&file, &doc);
                const double seconds = Seconds(start);
                if (error != 0 || !doc.GetMainGraph()) {
                    fprintf(stderr, "%s: the map does not open (%d)\n", mapPath, int(error));
                    status = 1;
                }
                if (doc.Exists()) doc.CloseFile();
                if (status == 0) printf("%.9f\n", seconds);
                daemon.DropLog();
            }
        } else {
            RTQDoc doc;
            const OSErr error = RTQDoc::OpenFile(&file, &doc);
            if (error != 0 || !doc.GetMainGraph()) {
                fprintf(stderr, "%s: the map does not open (%d)\n", mapPath, int(error));
                status = 1;
            } else if (!timed) {
                const std::string png = MapPNG(doc);
                if (png.empty()) {
                    fprintf(stderr, "%s: no picture\n", mapPath);
                    status = 1;
                } else {
                    tqtest::WriteFileBytes(argv[2], png);
                    CGraphPane* graph = doc.GetMainGraph();
                    LongRect content;
                    graph->GetContentArea(&content);
                    printf("content %ld %ld %ld %ld\n", long(content.top), long(content.left), long(content.bottom),
                           long(content.right));
                    if (graph->GetNumVertices() > 0) {
                        const Point first = graph->GetNthVertex(1)->GetUpperLeft();
                        printf("vertex %d %d\n", int(first.h), int(first.v));
                    }
                    for (const LongRect& box : tqtest::LabelBoxes(graph, content))
                        printf("label %ld %ld %ld %ld\n", long(box.top), long(box.left), long(box.bottom),
                               long(box.right));
                }
            } else {
                MapPNG(doc);
                for (int i = 0; i < count && status == 0; ++i) {
                    const auto start = std::chrono::steady_clock::now();
                    const bool drawn = !MapPNG(doc).empty();
                    const double seconds = Seconds(start);
                    if (!drawn) status = 1;
                    else printf("%.9f\n", seconds);
                    daemon.DropLog();
                }
            }
            if (doc.Exists()) doc.CloseFile();
        }
        fflush(stdout);
    }
    return status;
}
