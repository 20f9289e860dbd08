// The message reader: each case is read whole and one byte at a time, and
// both readings must give the same events (code, id, parameters, the
// uploaded file's bytes) and the same errors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "CTarnEvent.h"
#include "RTarnXmlHandler.h"
#include "SKHandleLock.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

// Records every event as "code id [p1|p2|...]" and, for a file, its bytes
// and mode while the event is handled.
class EventRecorder : public RTarnEventTarget {
public:
    void DoTarnEvent(CTarnEvent* event) override {
        char head[64];
        snprintf(head, sizeof head, "%x %u [", unsigned(event->GetEventCode()), unsigned(event->GetEventID()));
        std::string line = head;
        for (SInt32 n = 1; n <= event->GetParamCount(); n++) {
            Handle h = event->GetNthParam(n);
            SKHandleLock lock(h);
            if (n > 1) line += "|";
            line.append(*h, size_t(XGetHandleSize(h)));
        }
        line += "]";
        if (!event->GetUpload().empty()) {
            struct stat st {};
            stat(event->GetUpload().c_str(), &st);
            char mode[16];
            snprintf(mode, sizeof mode, "%o", unsigned(st.st_mode & 0777));
            line += " file " + std::string(mode) + " " + tqtest::ReadFileBytes(event->GetUpload());
            uploads.push_back(event->GetUpload());
        }
        events.push_back(line);
    }
    void DoTarnError(const char* text) override { errors.push_back(text); }
    std::vector<std::string> events;
    std::vector<std::string> errors;
    std::vector<std::string> uploads;
};

struct Reading {
    std::vector<std::string> events;
    std::vector<std::string> errors;
    std::vector<std::string> uploads;
    std::string debug;
};

Reading ReadInput(const std::string& input, bool bytewise) {
    tqtest::CapturingDebug debug;
    EventRecorder recorder;
    {
        RTarnXmlHandler handler(nullptr, &recorder);
        if (bytewise) {
            for (char c : input) handler.Parse(&c, 1);
        } else {
            handler.Parse(input.data(), SInt32(input.size()));
        }
    }
    return {recorder.events, recorder.errors, recorder.uploads, debug.itsText};
}

// Reads the input both ways and checks they agree.
Reading ReadBothWays(const std::string& input) {
    Reading whole = ReadInput(input, false);
    Reading bytes = ReadInput(input, true);
    EXPECT_EQ(whole.events, bytes.events) << input;
    EXPECT_EQ(whole.errors, bytes.errors) << input;
    return whole;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (dirent* e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(dir);
    return names;
}

class UploadFolder {
public:
    UploadFolder() { RTarnXmlHandler::SetUploadFolder(itsDir.Path()); }
    ~UploadFolder() { RTarnXmlHandler::SetUploadFolder(""); }
    std::vector<std::string> Entries() const { return FolderEntries(itsDir.Path()); }

private:
    tqtest::TempDir itsDir;
};

}  // namespace

TEST(RTarnXmlHandler, MessagesBecomeEventsWithTheirParametersInOrder) {
    struct Case {
        const char* input;
        std::vector<std::string> events;
    } cases[] = {
        // Text content; a missing id counts as 0.
        {"<KC_version id='12'>0.4</KC_version><KC_version>0.5</KC_version>",
         {"10000 12 [0.4]", "10000 0 [0.5]"}},
        // Absent attributes give empty parameters, so positions never shift.
        {"<KC_openmap id='1' compress='1'/>", {"1000b 1 [|1]"}},
        // Named children out of order: vertices is skipped while msg is
        // expected, and the missing vertices is filled in at the end.
        {"<KE_acknowledge id='2' name='m'><vertices>v1</vertices><msg>hi</msg></KE_acknowledge>",
         {"80000 2 [m|hi|]"}},
        {"<KE_acknowledge id='2' name='m'><msg>hi</msg><vertices>v1 v2</vertices></KE_acknowledge>",
         {"80000 2 [m|hi|v1 v2]"}},
        // Free content: text inside the message goes to the last attribute.
        {"<KC_setproperty id='3' name='color'>red</KC_setproperty>", {"10006 3 [color|red]"}},
        // Colour tables: components cut to their low byte.
        {"<KE_colortablechange id='4' name='m'><colortable><color name='Red' r='300' g='0' b='0'/>"
         "<color name='Blue' r='0' g='0' b='255'/><color name='NoBlue' r='1' g='2'/></colortable>"
         "</KE_colortablechange>",
         {"80002 4 [m|Red=2c0000,Blue=0000ff,]"}},
        // Edges: start, end, width, style.
        {"<KE_addedge id='5' name='m'><edge start='v1' end='v2'><line width='2'/></edge></KE_addedge>",
         {"8000d 5 [m|v1|v2|2|]"}},
        // Clipboard flavours: the program's own is Base64, others raw.
        {"<KE_paste id='6' name='m'><flavor type='tQ!r'>aGVs bG8=</flavor><flavor type='TEXT'>a &lt;b&gt;</flavor>"
         "<flavor>dropped</flavor></KE_paste>",
         {"8001e 6 [m|tQ!r|hello|TEXT|a <b>]"}},
        // References come back as Mac Roman (e acute is 0x8E).
        {"<KC_login id='7' user='&#233;&amp;&apos;'>x</KC_login>", {"10001 7 [\x8E&'|x]"}},
        // A protocol element inside a text message restarts the event.
        {"<KC_version id='1'><KC_quit id='2'/></KC_version>", {"10004 2 []"}},
        // Text between messages is ignored.
        {"<KC_quit id='1'/>\r\n  <KC_quit id='2'/>", {"10004 1 []", "10004 2 []"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadBothWays(c.input).events, c.events) << c.input;
}

TEST(RTarnXmlHandler, UnknownElementsAreSkippedAndTheNextMessageRead) {
    Reading unknown = ReadBothWays("<KC_foo id='3'/><KC_quit id='4'/>");
    EXPECT_EQ(unknown.events, std::vector<std::string>{"10004 4 []"});
    EXPECT_TRUE(Holds(unknown.debug, "RTarnXmlHandler::EndElement - event code \"KC_foo\" is unknown.\r")) << unknown.debug;

    Reading edit = ReadBothWays("<KE_foo name='m'><a>x</a><b/></KE_foo><KC_quit id='5'/>");
    EXPECT_EQ(edit.events, std::vector<std::string>{"10004 5 []"});
    EXPECT_TRUE(Holds(edit.debug, "IgnoreTarnStartElement(a)\r")) << edit.debug;
    EXPECT_TRUE(Holds(edit.debug, "IgnoreTarnEndElement(a)\r")) << edit.debug;

    // "KC" alone is a command in no row; one letter, lower case and other
    // names are no protocol elements at all.
    for (const char* name : {"KC", "K", "kc_quit", "XC_quit"}) {
        std::string input = std::string("<") + name + " id='1'/><KC_quit id='2'/>";
        EXPECT_EQ(ReadBothWays(input).events, std::vector<std::string>{"10004 2 []"}) << name;
    }
}

TEST(RTarnXmlHandler, AMessageLackingItsChildDoesNotSwallowTheNextOnes) {
    for (const char* message : {"<KE_addedge id='1' name='m'>text</KE_addedge>",
                                "<KE_colortablechange id='1' name='m'><x/></KE_colortablechange>",
                                "<KC_importmap id='1'>text</KC_importmap>", "<KE_paste id='1' name='m'/>"}) {
        Reading r = ReadBothWays(std::string(message) + "<KC_quit id='9'/>");
        ASSERT_EQ(r.events.size(), 2u) << message;
        EXPECT_EQ(r.events[1], "10004 9 []") << message;
    }
}

TEST(RTarnXmlHandler, BoundsAndMalformedInputAreOrdinaryErrors) {
    // Two attributes and nine unknown children make an eleventh parameter.
    std::string many = "<KC_setproperty id='1' name='n'>";
    for (int i = 0; i < 9; i++) many += "<x" + std::to_string(i) + "/>";
    many += "</KC_setproperty>";
    EventRecorder recorder;
    RTarnXmlHandler handler(nullptr, &recorder);
    EXPECT_XTHROW(handler.Parse(many.data(), SInt32(many.size())), CTarnEvent::kErrTooManyParams);
    EXPECT_TRUE(recorder.events.empty());

    // The first byte must be "<"; after an error nothing more is read.
    Reading bad = ReadBothWays("x<KC_quit id='1'/>");
    EXPECT_TRUE(bad.events.empty());
    EXPECT_EQ(bad.errors.size(), 1u);
    Reading mismatch = ReadBothWays("<KC_quit id='1'></KC_version><KC_quit id='2'/>");
    EXPECT_TRUE(mismatch.events.empty());
    EXPECT_EQ(mismatch.errors.size(), 1u);
    // Text directly inside free content without a parameter to take it.
    EXPECT_EQ(ReadBothWays("<KC_testnotification id='3'>loose</KC_testnotification>").events,
              std::vector<std::string>{"10019 3 []"});
}

TEST(RTarnXmlHandler, FilesGoToAnAnonymousPrivateFileThatTheEventDeletes) {
    UploadFolder folder;
    Reading r = ReadBothWays(
        "<KC_importmap id='6'><zip name='My Map'>aGVsbG8gd29y\nbGQ=</zip></KC_importmap>"
        "<KE_setbackground id='7' name='g1'><BASE64 name='pic.png'>AAEC</BASE64></KE_setbackground>");
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0], "1002a 6 [My Map] file 600 hello world");
    EXPECT_EQ(r.events[1], std::string("8001a 7 [g1|pic.png] file 600 ") + std::string("\0\1\2", 3));
    // Never under the client's name, and gone once the message is handled.
    for (const std::string& path : r.uploads) EXPECT_EQ(path.find("My Map"), std::string::npos) << path;
    EXPECT_TRUE(folder.Entries().empty());

    // Names that could leave the folder, or are no names, open nothing.
    for (const char* name : {"../x", "a/b", ".", "..", ""}) {
        Reading refused = ReadBothWays(std::string("<KC_importmap id='8'><zip name='") + name +
                                       "'>aGVsbG8=</zip></KC_importmap>");
        EXPECT_EQ(refused.events, std::vector<std::string>{"1002a 8 []"}) << name;
        EXPECT_TRUE(folder.Entries().empty()) << name;
    }

    // A nested file element ends the reading; nothing is left behind.
    Reading nested = ReadBothWays("<KC_importmap id='9'><zip name='a'>aGVs<zip name='b'>bG8=</zip></zip></KC_importmap>");
    EXPECT_TRUE(nested.events.empty());
    EXPECT_EQ(nested.errors, std::vector<std::string>{"nested file element"});
    EXPECT_TRUE(folder.Entries().empty());

    // A connection that ends in the middle of a file leaves nothing.
    EventRecorder recorder;
    {
        RTarnXmlHandler handler(nullptr, &recorder);
        std::string partial = "<KC_importmap id='10'><zip name='a'>aGVsbG8=";
        handler.Parse(partial.data(), SInt32(partial.size()));
        EXPECT_EQ(folder.Entries().size(), 1u);
    }
    EXPECT_TRUE(folder.Entries().empty());
}
