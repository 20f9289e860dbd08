// The texts and status icons the program asks its resources for, read
// from the resources it carries (the program's own, the framework's and
// the daemon's, as Topowatcher is built): every alert the code can show
// has its message, every string the code picks from a list is there, the
// texts the user reads where they were given are those, and the status
// icons of the device list and summary bar are pictures of their own.
// A text lost from the resources shows as an alert that reads only its
// parameters, or a menu item without a name.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "CDLOGDialog.h"
#include "CEditText.h"
#include "UDialogItems.h"
#include "UDialogResource.h"
#include "UMenuResource.h"
#include "UResource.h"
#include "UString.h"
#include "XBundle.h"
#include "XMemory.h"
#include "XTextEngine.h"
#include "support/QtTestInput.h"

namespace {

// The item as the user reads it (the resources hold Mac Roman).
std::string ListString(SInt16 list, SInt16 item) {
    Str255 text;
    text[0] = 0;
    UResource::GetIndString(text, list, item);
    char utf8[UString::kMaxUTF8OfPString];
    return std::string(utf8, size_t(UString::MacRomanToUTF8(text, utf8)));
}

enum Kind { kAlert, kList };

// An alert asks for its message (item 1) and shows the explanation and
// buttons that follow when there are any; a list of texts is read from
// item 1 to `last`, each of which must be there.
struct Asked {
    SInt16 list;
    Kind kind;
    SInt16 last;
    const char* what;  // who asks, for the failure
};

// Every alert and string list the program's code asks for. Ids come from
// the code's constants; keep this table in step when an alert is added.
const Asked kAsked[] = {
    // Alerts of the map window, the map file and the application.
    {7114, kAlert, 1, "map file: damaged"},
    {7115, kAlert, 1, "map file: saved by a newer version"},
    {7126, kAlert, 1, "map file: no memory"},
    {7127, kAlert, 1, "map file: not a map"},
    {7101, kAlert, 1, "cancel discovery"},
    {7102, kAlert, 1, "web browser failed"},
    {7104, kAlert, 1, "confirm quit"},
    {7105, kAlert, 1, "confirm close"},
    {7106, kAlert, 1, "single page"},
    {7107, kAlert, 1, "remove devices"},
    {7108, kAlert, 1, "chart bounds, label variables"},
    {7109, kAlert, 1, "close chart"},
    {7113, kAlert, 1, "remove networks"},
    {7135, kAlert, 1, "map locked"},
    {7137, kAlert, 1, "make demo map"},
    {537, kAlert, 1, "bad map picture"},
    {1039, kAlert, 1, "read-only disk"},
    {1020, kAlert, 1, "preferences in use"},
    {1038, kAlert, 1, "preferences not opened"},
    // Devices, probes, helpers and programs.
    {1004, kAlert, 1, "probe mismatch"},
    {1005, kAlert, 1, "helper not configured"},
    {1006, kAlert, 1, "URL failed"},
    {1007, kAlert, 1, "named helper missing"},
    {1008, kAlert, 1, "helper missing"},
    {1016, kAlert, 1, "program missing"},
    {1017, kAlert, 1, "launch memory"},
    {1018, kAlert, 1, "launch error"},
    {1022, kAlert, 1, "look-up errors"},
    {1034, kAlert, 1, "duplicate subnet"},
    {1300, kAlert, 1, "threshold version"},
    {7004, kAlert, 1, "nothing to import"},
    {7111, kAlert, 1, "probe types updated"},
    {7112, kAlert, 1, "probe types current"},
    {7118, kAlert, 1, "probe types partly updated"},
    {7119, kAlert, 1, "probe types failed"},
    // Notification, recipients, users and groups.
    {1009, kAlert, 1, "duplicate recipient"},
    {1010, kAlert, 1, "invalid recipient name"},
    {1011, kAlert, 1, "invalid mail address"},
    {1012, kAlert, 1, "no SMTP server"},
    {1013, kAlert, 1, "SMTP server unknown"},
    {1014, kAlert, 1, "no mail sender"},
    {1015, kAlert, 1, "no Apple event application"},
    {1500, kAlert, 1, "mail address"},
    {7005, kAlert, 1, "no paging software"},
    {7006, kAlert, 1, "page server error"},
    {7007, kAlert, 1, "PageNOW subscriber list"},
    {7008, kAlert, 1, "no page subscribers"},
    {7012, kAlert, 1, "no SNPP server"},
    {7110, kAlert, 1, "remove recipient"},
    {7133, kAlert, 1, "suspend paging"},
    {7134, kAlert, 1, "pager settings incomplete"},
    {7136, kAlert, 1, "sounds off"},
    {1019, kAlert, 1, "invalid address filter"},
    {1041, kAlert, 1, "user name exists"},
    {1042, kAlert, 1, "password or address required"},
    {7130, kAlert, 1, "remove user"},
    {7131, kAlert, 1, "remove group"},
    {7132, kAlert, 1, "remove group member"},
    {7140, kAlert, 1, "built-in group"},
    // Servers, event logs, the helper's log-in.
    {7123, kAlert, 1, "telnet server listen failed"},
    {7124, kAlert, 1, "web server listen failed"},
    {7125, kAlert, 1, "remote server listen failed"},
    {7128, kAlert, 1, "server denies all"},
    {7138, kAlert, 1, "remote server denies all"},
    {1035, kAlert, 1, "event log name exists"},
    {1036, kAlert, 1, "event log name missing"},
    {1037, kAlert, 1, "event log name illegal"},
    {1800, kAlert, 1, "event log time"},
    {7117, kAlert, 1, "authorisation failed"},
    {5000, kAlert, 1, "error alert"},
    // Lists the code picks texts from, up to the last item it asks.
    {128, kList, 4, "Undo and Redo wording"},
    {129, kList, 1, "low memory"},
    {130, kList, 21, "task names of the Undo item"},
    {132, kList, 1, "enterprise names"},
    {133, kList, 4, "field checks"},
    {160, kList, 1, "Add Devices help address"},
    {161, kList, 1, "discovery help address"},
    {310, kList, 7, "day names"},
    {601, kList, 2, "device label variables"},
    {602, kList, 2, "network label variables"},
    {603, kList, 2, "pager message variables"},
    {604, kList, 2, "mail message variables"},
    {650, kList, 1, "discovery filters"},
    {999, kList, 9, "progress messages"},
    {1200, kList, 9, "device commands"},
    {2001, kList, 9, "socket errors"},
    {5555, kList, 18, "address checks"},
    {7129, kList, 4, "certificate request errors"},
    {302, kList, 1, "status levels"},
    {320, kList, 1, "mailer lines"},
    {701, kList, 1, "link types"},
    {702, kList, 1, "interface types"},
    {800, kList, 1, "help words"},
};

// Texts the user reads that were given word for word.
struct Given {
    SInt16 list, item;
    const char* text;
};
const Given kGiven[] = {
    {1039, 1, "Topowatcher cannot be run from a disk that is locked or read-only."},
    {7102, 1,
     "An error occurred while trying to launch your web browser (^0).  Would you like to copy the URL to the "
     "clipboard instead?"},
    {7104, 1, "Are you sure you want to quit Topowatcher?"},
    {7105, 1, "Continue to close the map?"},
    {7105, 2, "By closing this window, you will stop monitoring devices in “^0”."},
    {7112, 1, "Your probe types are already up to date."},
    {7133, 1, "Do you really want to turn off notification via Pager?"},
    {7133, 2, "Topowatcher will not send any messages to your pager until you choose “Resume Paging”."},
    {7134, 1, "The pager settings for “^0” are incomplete."},
    {7135, 1, "Would you like to interrupt the other connection?"},
    {7135, 2, "Map “^0” is already locked by “^1”."},
    {7136, 1, "Would you like to turn the sound back on?"},
    {7136, 2, "Topowatcher’s sounds are currently disabled in the Edit menu."},
    {1034, 1, "The subnet “^0” could not be added because it already exists."},
    {7138, 1, "Do you want to enable access for a remote client?"},
    {7138, 2, "The access list specifies that all clients are denied access. You can still login from 127.0.0.1."},
    // The default button, marked "*".
    {7138, 3, "Edit...*"},
    {7138, 4, "Continue~"},
};

}  // namespace

TEST(TopowatcherResources, EveryTextTheCodeAsksForIsThere) {
    for (const Asked& asked : kAsked) {
        SCOPED_TRACE(std::to_string(asked.list) + " " + asked.what);
        const SInt16 count = UResource::GetIndStringCount(asked.list);
        ASSERT_GE(count, asked.last) << "the list is missing or short";
        const SInt16 last = asked.kind == kAlert ? 1 : asked.last;
        for (SInt16 item = 1; item <= last; ++item) EXPECT_NE(ListString(asked.list, item), "") << "item " << item;
        // An alert's buttons that are there have titles ("-" is the
        // standard one).
        if (asked.kind == kAlert) {
            for (SInt16 item = 3; item <= count; ++item)
                EXPECT_NE(ListString(asked.list, item), "") << "button item " << item;
        }
    }
    for (const Given& given : kGiven)
        EXPECT_EQ(ListString(given.list, given.item), given.text) << given.list << " item " << given.item;
}

// The Undo item reads "Undo" until there is a task, then "Undo" and the
// task's name; each task the map makes has a name.
TEST(TopowatcherResources, TheUndoItemNamesEveryTask) {
    EXPECT_EQ(ListString(128, 3), "Undo");
    EXPECT_EQ(ListString(128, 4), "Redo");
    struct Task {
        SInt16 index;
        const char* menuText;
    };
    for (const Task& task : std::vector<Task>{{1, "Undo Selection"},
                                              {6, "Undo Font"},
                                              {9, "Undo Move"},
                                              {10, "Undo Layout"},
                                              {11, "Undo Add"},
                                              {13, "Undo Label"},
                                              {17, "Undo Resize"},
                                              {18, "Undo Hide"},
                                              {20, "Undo Color"},
                                              {21, "Undo Reattach"}})
        EXPECT_EQ(ListString(128, 3) + ListString(130, task.index), task.menuText);
}

// The Debug menu's commands in their order, the program's own additions
// after them: a command placed among them would move every item that
// follows it.
TEST(TopowatcherResources, TheDebugMenuKeepsItsOrderAndAddsAtTheEnd) {
    Handle h = UResource::GetResource(FourCC("MENU"), 128);
    ASSERT_NE(h, nullptr);
    UMenuResource::Menu menu;
    ASSERT_TRUE(UMenuResource::DecodeMenu(*h, size_t(XGetHandleSize(h)), &menu));
    std::vector<SInt32> commands;
    for (const UMenuResource::Item& item : menu.items) {
        const size_t hash = item.text.find('#');
        commands.push_back(hash == std::string::npos ? 0 : std::stoi(item.text.substr(hash + 1)));
    }
    EXPECT_EQ(commands, (std::vector<SInt32>{2001, 3021, 2003, 2010, 3014, 221011, 2006, 3001, 3002, 3003, 3004,
                                             3013, 2011, 3005, 3009, 3010, 3008, 3007, 3011, 3012, 2101, 2102, 2103,
                                             2104, 2012, 2007, 2009, 3015}));
}

// The servers tab's three "Details..." buttons.
TEST(TopowatcherResources, TheServersDetailsButtonsReadDetails) {
    Handle list = UResource::GetResource(FourCC("DITL"), 1201);
    ASSERT_NE(list, nullptr);
    std::vector<UDialogResource::Item> items;
    ASSERT_TRUE(UDialogResource::DecodeItemList(*list, size_t(XGetHandleSize(list)), &items));
    std::vector<std::string> details;
    for (const UDialogResource::Item& item : items)
        if (item.kind == UDialogResource::kButtonItem && item.data.rfind("Details", 0) == 0)
            details.push_back(item.data.substr(0, item.data.find('#')));
    EXPECT_EQ(details, (std::vector<std::string>{"Details...", "Details...", "Details..."}));
}

// The status icons of the device list (1000 + the status: OK, warning,
// alarm, down, acknowledged, unknown) and the summary bar's buttons
// (1000 devices, 1001 to 1003) are drawn from a picture ('PNGf') or else
// a black-and-white icon ('ICN#') of their number. None of them is the
// map's icon for an unknown icon number ('ICN#' 1000, a question mark),
// and no two are the same.
TEST(TopowatcherResources, EachStatusIconIsAPictureOfItsOwn) {
    auto bytes = [](Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); };
    Handle unknown = UResource::GetResource(FourCC("ICN#"), 1000);
    ASSERT_NE(unknown, nullptr) << "the map's icon for unknown numbers";
    const std::string unknownBytes = bytes(unknown);
    std::set<std::string> seen;
    for (SInt16 id = 1000; id <= 1005; ++id) {
        SCOPED_TRACE(id);
        Handle picture = UResource::GetResource(FourCC("PNGf"), id);
        Handle drawn = picture ? picture : UResource::GetResource(FourCC("ICN#"), id);
        ASSERT_NE(drawn, nullptr);
        EXPECT_NE(bytes(drawn), unknownBytes);
        EXPECT_TRUE(seen.insert(bytes(drawn)).second) << "the same picture as another status";
    }
}

namespace {

// The dialogs whose directors draw their texts in the small font (3, size
// 9: their InitTextParams); every other dialog's texts are in the plain
// font, 12 pixels.
bool SmallFontDialog(SInt16 ditl) {
    static const std::set<SInt16> small = {138, 139, 502, 504, 516, 519, 520, 522, 525, 527, 531, 533};
    return small.count(ditl) > 0 || (ditl >= 1210 && ditl < 1220) || (ditl >= 1500 && ditl < 1600) ||
           (ditl >= 1600 && ditl < 1700) || (ditl >= 1800 && ditl < 1900);
}

// How wide a line of Mac Roman text is in a font's measures.
SInt32 TextWidth(const XTextFontMeasures* m, const unsigned char* text, SInt32 length) {
    SInt32 width = 0;
    for (SInt32 i = 0; i < length; ++i) width += m->widths[text[i]];
    return width;
}

// What the theme's push button, check box and radio button need beside
// their title (Fusion's margins, its indicator and the gap after it).
constexpr SInt32 kPushButtonMargins = 8, kIndicatorAndGap = 20;

}  // namespace

// Every dialog template's static texts and buttons laid out as the dialog
// lays them out (static texts wrapped at their frame in the text engine,
// titles in the font the item takes), measured with the shipped fonts: each
// text fits its item, none cut off at the side or the bottom.
TEST(TopowatcherResources, EveryDialogTextFitsItsItem) {
    qttest::Source();
    XBundle* resources = XBundle::ApplicationResFile();
    ASSERT_NE(resources, nullptr);
    XTextMetrics* metrics = CEditText::GetTextMetrics();
    ASSERT_NE(metrics, nullptr);
    const SInt16 count = resources->CountResources(FourCC("DITL"));
    ASSERT_GT(count, 50);
    std::vector<std::string> cut;
    for (SInt16 index = 1; index <= count; ++index) {
        Handle h = resources->GetIndResource(FourCC("DITL"), index);
        ASSERT_NE(h, nullptr);
        SInt16 ditl = 0;
        ResType type = 0;
        Str255 name;
        resources->GetResInfo(h, &ditl, &type, name);
        std::vector<UDialogResource::Item> items;
        ASSERT_TRUE(UDialogResource::DecodeItemList(*h, size_t(XGetHandleSize(h)), &items)) << ditl;
        const SInt16 font = SmallFontDialog(ditl) ? 3 : 0, size = SmallFontDialog(ditl) ? 9 : 12;
        for (size_t n = 0; n < items.size(); ++n) {
            const UDialogResource::Item& item = items[n];
            const Rect& b = item.bounds;
            const SInt32 width = b.right - b.left, height = b.bottom - b.top;
            const std::string where = std::to_string(ditl) + " item " + std::to_string(n + 1) + " \"";
            Str255 raw;
            UString::CopyCStringToP(item.data.c_str(), raw, 255);
            if (item.kind == UDialogResource::kStaticTextItem) {
                if (raw[0] == 0 || raw[1] == '@') continue;
                const UDialogItems::TitleStyle style = UDialogItems::ParseTextStyle(raw, font, size);
                if (style.text[0] == 0) continue;
                XTextStyle textStyle;
                textStyle.font = style.font;
                textStyle.size = style.size > 0 ? style.size : 12;
                textStyle.face = style.face;
                const LongRect frame = {b.top, b.left, b.bottom, b.right};
                XTextEngine engine(metrics, &frame, &frame, &textStyle, FALSE);
                engine.SetText(style.text + 1, style.text[0]);
                const XTextFontMeasures* m = metrics->Measure(textStyle.font, textStyle.size, textStyle.face);
                SInt32 widest = 0;
                for (SInt32 line = 0; line < engine.GetLineCount(); ++line) {
                    SInt32 from = engine.GetLineStart(line), to = engine.GetLineStart(line + 1);
                    while (to > from && (style.text[to] == ' ' || style.text[to] == '\r')) --to;
                    widest = std::max(widest, TextWidth(m, style.text + 1 + from, to - from));
                }
                const SInt32 tall = engine.GetHeight(0, engine.GetLineCount());
                if (tall > height || widest > width)
                    cut.push_back(where + std::string(reinterpret_cast<const char*>(style.text + 1), style.text[0]) +
                                  "\" needs " + std::to_string(widest) + " x " + std::to_string(tall) + ", has " +
                                  std::to_string(width) + " x " + std::to_string(height));
            } else if (item.kind == UDialogResource::kButtonItem || item.kind == UDialogResource::kCheckBoxItem ||
                       item.kind == UDialogResource::kRadioItem) {
                Str255 title;
                SInt32 command = 0;
                CDLOGDialog::ParseCommand(raw, title, &command);
                const UDialogItems::TitleStyle style = UDialogItems::ParseTextStyle(title, font, size);
                // Titles take the dialog's font or their marker's (the
                // system font, 12 pixels, for font 0).
                const bool push = item.kind == UDialogResource::kButtonItem;
                const XTextFontMeasures* m =
                    metrics->Measure(style.font, style.font == 0 ? SInt16(12) : style.size, style.face);
                const SInt32 needed =
                    TextWidth(m, style.text + 1, style.text[0]) + (push ? kPushButtonMargins : kIndicatorAndGap);
                if (needed > width || m->ascent + m->descent > height)
                    cut.push_back(where + std::string(reinterpret_cast<const char*>(style.text + 1), style.text[0]) +
                                  "\" needs " + std::to_string(needed) + " x " +
                                  std::to_string(m->ascent + m->descent) + ", has " + std::to_string(width) + " x " +
                                  std::to_string(height));
            }
        }
    }
    std::string all;
    for (const std::string& c : cut) all += c + "\n";
    EXPECT_TRUE(cut.empty()) << cut.size() << " texts do not fit:\n" << all;
}

