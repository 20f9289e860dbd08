// The event log file dialog over the live list of logs: what it shows of
// a log and what OK gives the log, beyond the field-by-field rows of
// DialogFields.
#include "CEventLogFileDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CButton.h"
#include "CDesktop.h"
#include "CEventLogFileTable.h"
#include "CGenericDialog.h"
#include "CScrollPane.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "support/DialogKit.h"
#include "support/LiveEventLogs.h"
#include "support/QtTestInput.h"

namespace {

// The log dialog open (NULL while there is none), wherever its window is.
CEventLogFileDialog* FrontLogDialog() {
    for (SInt32 n = 1; gDesktop; ++n) {
        CWindow* window = gDesktop->GetFirstWindow(n);
        if (!window) break;
        if (auto* d = dynamic_cast<CEventLogFileDialog*>(window->GetSupervisor())) return d;
    }
    return nullptr;
}

class EventLogFileDialog : public testing::Test {
protected:
    void SetUp() override { qttest::Source(); }
    void TearDown() override {
        for (CEventLogFile* log : made) log->Dispose();
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    CEventLogFile* MakeLog(const char* name, UInt32 flags) {
        const std::vector<unsigned char> p = tqtest::MakeP(name);
        auto* log = New<CEventLogFile>([&](CEventLogFile* l) { l->IEventLogFile(p.data(), flags); });
        made.push_back(log);
        return log;
    }
    // The dialog on the log under a script of actions; its answer.
    Boolean Run(CEventLogFile* log, std::function<std::vector<guitest::DialogScript::Action>(guitest::DialogScript&)> actions) {
        CObject::ForgetCObject(&app);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQel"));
        guitest::DialogScript script(FrontLogDialog);
        Boolean result = FALSE;
        script.Run(app, [&] { result = CEventLogFileDialog::ChooseEventLogFile(log); }, actions(script));
        return result;
    }
    static std::string ItemText(SInt16 item) {
        Str255 text;
        FrontLogDialog()->GetItemText(item, text);
        return tqtest::P(text);
    }
    static std::string PopupText(SInt16 item) {
        Str255 text;
        FrontLogDialog()->GetItemPopupStr(item, text);
        return tqtest::P(text);
    }
    // Chooses a schedule as the pop-up does.
    static guitest::DialogScript::Action Schedule(SInt16 category) {
        return [category] {
            FrontLogDialog()->SetItemPopup(CEventLogFileDialog::kScheduleItem, category);
            FrontLogDialog()->DoCommand(CMultiOptionDialog::cmdCategoryChanged);
        };
    }

    guitest::LiveEventLogs logs;
    std::vector<CEventLogFile*> made;
    CApplication* app = nullptr;
};

}  // namespace

// An ordinary log's dialog has no update interval and is 24 pixels
// shorter, with OK and Cancel 24 pixels higher, than a chart log's, which
// shows its 60 seconds as "1 Minute" and takes "10 Minutes" as 600.
TEST_F(EventLogFileDialog, OnlyAChartLogHasAnUpdateInterval) {
    struct Seen {
        SInt16 height = 0, okTop = 0, cancelTop = 0;
        Boolean intervalShown = FALSE, labelShown = FALSE;
        std::string interval;
    };
    auto look = [](Seen* seen) {
        return [seen] {
            CEventLogFileDialog* d = FrontLogDialog();
            LongRect content;
            d->GetWindow()->GetInterior(&content);
            seen->height = SInt16(content.bottom - content.top);
            auto top = [d](SInt32 cmd) {
                CButton* b = d->GetGenericDialog()->FindButton(cmd);
                return b ? SInt16(b->GetVEncl()) : SInt16(-1);
            };
            seen->okTop = top(CDialogDirector::cmdOK);
            seen->cancelTop = top(CDialogDirector::cmdCancel);
            seen->intervalShown = d->FindViewByID(CEventLogFileDialog::kIntervalItem)->IsVisible();
            seen->labelShown = d->FindViewByID(CEventLogFileDialog::kIntervalLabelItem)->IsVisible();
            if (seen->intervalShown) seen->interval = PopupText(CEventLogFileDialog::kIntervalItem);
        };
    };
    Seen plain, chart;
    CEventLogFile* events = MakeLog("Web", 0);
    EXPECT_FALSE(Run(events, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {look(&plain), s.Click(CEventLogFileDialog::kCancelItem)};
    }));
    CEventLogFile* chartLog = MakeLog("Untitled Chart", CEventLogFile::kChartLog);
    ASSERT_EQ(chartLog->GetUpdateInterval(), 60u);
    EXPECT_TRUE(Run(chartLog, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {look(&chart), [] { FrontLogDialog()->SetItemPopup(CEventLogFileDialog::kIntervalItem, 3); },
                s.Click(CEventLogFileDialog::kOKItem)};
    }));
    EXPECT_FALSE(plain.intervalShown);
    EXPECT_FALSE(plain.labelShown);
    EXPECT_TRUE(chart.intervalShown);
    EXPECT_TRUE(chart.labelShown);
    EXPECT_EQ(chart.interval, "1 Minute");
    EXPECT_EQ(chart.height - plain.height, 24);
    EXPECT_EQ(chart.okTop - plain.okTop, 24);
    EXPECT_EQ(chart.cancelTop - plain.cancelTop, 24);
    EXPECT_EQ(chartLog->GetUpdateInterval(), 600u);
    EXPECT_EQ(events->GetUpdateInterval(), 0u);
}

// The editor pop-up lists the editors by name and shows the first one of
// the log's creator; a creator of no editor shows the first editor, which
// OK then gives the log. The creator comes from the chosen editor's
// resource, "McSink/Vantage" whose name holds a slash and "MPW" whose code
// ends in a blank included.
TEST_F(EventLogFileDialog, TheEditorIsChosenByNameAndStoredAsItsCreator) {
    const struct {
        OSType creator;
        const char* chosen;  // nullptr: left as shown
        const char* shown;
        OSType stored;
    } rows[] = {
        {FourCC("ttxt"), nullptr, "TeachText", FourCC("ttxt")},
        {FourCC("R*ch"), nullptr, "BBEdit", FourCC("R*ch")},
        {FourCC("zzzz"), nullptr, "MacWrite", FourCC("MACA")},
        {FourCC("R*ch"), "McSink/Vantage", "BBEdit", FourCC("McSk")},
        {FourCC("R*ch"), "MPW", "BBEdit", FourCC("MPS ")},
        {FourCC("R*ch"), "TextEdit (Mac OS X)", "BBEdit", FourCC("text")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        CEventLogFile* log = MakeLog("Web", 0);
        log->SetCreatorCode(row.creator, FALSE);
        std::string shown;
        SInt16 count = 0;
        EXPECT_TRUE(Run(log, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {[&] {
                        shown = PopupText(CEventLogFileDialog::kEditorItem);
                        count = FrontLogDialog()->GetMaxPopupItem(CEventLogFileDialog::kEditorItem);
                        if (row.chosen) {
                            const std::vector<unsigned char> name = tqtest::MakeP(row.chosen);
                            FrontLogDialog()->SetItemPopupStr(CEventLogFileDialog::kEditorItem, name.data(), 1);
                        }
                    },
                    s.Click(CEventLogFileDialog::kOKItem)};
        }));
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(count, 29);
        EXPECT_EQ(log->GetCreatorCode(), row.stored);
    }
}

// Each schedule page chosen and filled: OK gives the log that schedule
// with the times and days of the page, and the deletion rule counted in
// the page's unit. A page whose time is no time of day cannot be left:
// the alert, the pop-up back on its schedule, and the time field kept.
TEST_F(EventLogFileDialog, EachScheduleGivesTheLogItsRotation) {
    using Action = guitest::DialogScript::Action;
    const struct {
        const char* name;
        std::function<std::vector<Action>(guitest::DialogScript&)> actions;
        const char* after;
    } rows[] = {
        {"never", [](guitest::DialogScript&) { return std::vector<Action>{Schedule(1)}; },
         "Web|R*ch|Never|keep 65535|every 0"},
        {"twice a day",
         [](guitest::DialogScript& s) {
             return std::vector<Action>{Schedule(2), Schedule(3), s.Type(301, "6:00 AM"), s.Type(302, "18:15")};
         },
         "Web|R*ch|Twice Daily at 06:00, 18:15|keep 65535|every 0"},
        {"once a week",
         [](guitest::DialogScript& s) {
             return std::vector<Action>{Schedule(4),
                                        [] { FrontLogDialog()->SetItemPopup(CEventLogFileDialog::kWeeklyDayItem, 6); },
                                        s.Type(403, "11:00 PM"), s.Click(404), s.Type(405, "4")};
         },
         "Web|R*ch|Weekly on Fri at 23:00|keep 4|every 0"},
        {"twice a week",
         [](guitest::DialogScript& s) {
             return std::vector<Action>{
                 Schedule(5), [] { FrontLogDialog()->SetItemPopup(CEventLogFileDialog::kTwiceWeeklyDay1Item, 2); },
                 s.Type(503, "1:30 AM"), [] { FrontLogDialog()->SetItemPopup(CEventLogFileDialog::kTwiceWeeklyDay2Item, 7); },
                 s.Type(506, "12:00 PM")};
         },
         "Web|R*ch|Twice Weekly: Mon 01:30, Sat 12:00|keep 65535|every 0"},
        {"a time typed on a page left earlier",
         [](guitest::DialogScript& s) {
             return std::vector<Action>{s.Type(204, "5:05 PM"), Schedule(4), Schedule(2)};
         },
         "Web|R*ch|Daily at 17:05|keep 65535|every 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CEventLogFile* log = MakeLog("Web", 0);
        log->SetCloseTime(0, 7, 30);
        EXPECT_TRUE(Run(log, [&](guitest::DialogScript& s) {
            std::vector<Action> actions = row.actions(s);
            actions.push_back(s.Click(CEventLogFileDialog::kOKItem));
            return actions;
        }));
        EXPECT_EQ(guitest::DescribeLog(log), row.after);
    }

    guitest::AlertHook alerts;
    CEventLogFile* log = MakeLog("Web", 0);
    SInt16 category = 0, page = 0;
    std::string kept;
    EXPECT_FALSE(Run(log, [&](guitest::DialogScript& s) -> std::vector<Action> {
        return {s.Type(204, "25:00"), Schedule(4),
                [&] {
                    category = FrontLogDialog()->GetCategoryID();
                    page = FrontLogDialog()->GetDITLid();
                    kept = ItemText(204);
                },
                s.Click(CEventLogFileDialog::kCancelItem)};
    }));
    EXPECT_EQ(alerts.Lists(), std::vector<SInt16>{CEventLogFileDialog::kTimeAlert});
    EXPECT_EQ(alerts.alerts.empty() ? "" : alerts.alerts[0].texts[0], "25:00");
    EXPECT_EQ(category, 2);
    EXPECT_EQ(page, CEventLogFileDialog::kOnceADayPage);
    EXPECT_EQ(kept, "25:00");
    EXPECT_EQ(guitest::DescribeLog(log), "Web|R*ch|Daily at 00:00|keep 65535|every 0");
}

// A schedule the dialog has no page for (once a month) shows as Never
// and survives an OK that leaves the pop-up alone; choosing Never then
// turns it off.
TEST_F(EventLogFileDialog, AScheduleWithoutAPageIsKeptUnlessAnotherIsChosen) {
    CEventLogFile* log = MakeLog("Web", 0);
    log->SetClosePerMonth(1);
    SInt16 shown = 0;
    EXPECT_TRUE(Run(log, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {[&] { shown = FrontLogDialog()->GetCategoryID(); }, s.Click(CEventLogFileDialog::kOKItem)};
    }));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(log->IsCloseEnabled());
    EXPECT_EQ(log->GetClosePerMonth(), 1);
    EXPECT_TRUE(Run(log, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {Schedule(2), Schedule(1), s.Click(CEventLogFileDialog::kOKItem)};
    }));
    EXPECT_FALSE(log->IsCloseEnabled());
}

// A logging log that is given a rotation it did not have closes and opens
// its file again, and so has a time for its next file at once.
TEST_F(EventLogFileDialog, ALoggingLogGivenARotationTimesItsNextFile) {
    CEventLogFile* log = MakeLog("Web", CEventLogFile::kDefaultKind);
    log->SetCloseEnabled(FALSE);
    log->StartLogging();
    ASSERT_TRUE(log->IsLogging());
    ASSERT_FALSE(log->GetLogCloseTime().IsValid());
    EXPECT_TRUE(Run(log, [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
        return {Schedule(2), s.Click(CEventLogFileDialog::kOKItem)};
    }));
    EXPECT_TRUE(log->IsLogging());
    EXPECT_TRUE(log->GetLogCloseTime().IsValid());
}

// ---------------------------------------------------------------------------
// The table of the logs

namespace {

// The log files page's place for the table: a window with one scroll pane.
class LogsHost : public CGenericDLOGDirector {
public:
    void ILogsHost(CDirectorOwner* owner) {
        IDLOGDirector(9720, owner);
        auto* scroll = dynamic_cast<CScrollPane*>(Item(1));
        table = New<CEventLogFileTable>(&CEventLogFileTable::IEventLogFileTable, static_cast<CView*>(scroll),
                                        static_cast<CBureaucrat*>(this));
        scroll->InstallPanorama(table);
        BeginDialog(0);
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (SInt32 row = 0; row < table->GetRowCount(); ++row) rows.push_back(tqtest::P(table->GetRowLogFile(row)->GetNamePtr()));
        return rows;
    }
    CEventLogFileTable* table = nullptr;

protected:
    ~LogsHost() override = default;
};

// Counts the list's renames.
class RenameCounter : public CCollaborator {
public:
    void IRenameCounter() {
        ICollaborator();
        DependUpon(gEventLogList);
    }
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override {
        if (reason == CEventLogFileList::kLogRenamed) ++renames;
        CCollaborator::ProviderChanged(provider, reason, info);
    }
    int renames = 0;

protected:
    ~RenameCounter() override = default;
};

class EventLogFileTable : public EventLogFileDialog {
protected:
    // `act` on the table of a new host window, with the dialog it opens
    // stepped by `actions`; the rows afterwards.
    std::vector<std::string> Act(std::function<void(CEventLogFileTable*)> act,
                                 std::function<std::vector<guitest::DialogScript::Action>(guitest::DialogScript&)> actions) {
        CObject::ForgetCObject(&app);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQet"));
        guitest::DialogScript script(FrontLogDialog);
        std::vector<std::string> rows;
        script.Run(app,
                   [&] {
                       auto* host = New<LogsHost>(&LogsHost::ILogsHost, static_cast<CDirectorOwner*>(gApplication));
                       act(host->table);
                       rows = host->Rows();
                       host->Close(FALSE);
                   },
                   actions(script));
        return rows;
    }
    static std::vector<guitest::DialogScript::Action> None(guitest::DialogScript&) { return {}; }
    static void Select(CEventLogFileTable* table, const char* name) {
        const std::vector<unsigned char> p = tqtest::MakeP(name);
        table->SetSelectedLogFile(gEventLogList->FindEventLog(p.data(), FALSE));
    }
};

using Rows = std::vector<std::string>;

}  // namespace

// Add offers "Untitled", then a name of its own beside it; OK adds the
// log to the live list (a row in the list's order, selected), Cancel adds
// nothing and leaves no log behind.
TEST_F(EventLogFileTable, AddOffersAnUntitledLogAndAddsItOnOK) {
    std::vector<std::string> offered;
    auto offer = [&](SInt16 end) {
        return [&, end](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
            return {[&] { offered.push_back(ItemText(CEventLogFileDialog::kNameItem)); }, s.Click(end)};
        };
    };
    CEventLogFile* selected = nullptr;
    auto add = [&](CEventLogFileTable* t) {
        t->DoAdd();
        selected = t->GetSelectedLogFile();
    };
    EXPECT_EQ(Act(add, offer(CEventLogFileDialog::kOKItem)), (Rows{"Event Log", "Outages", "Untitled", "Debug"}));
    EXPECT_EQ(selected, logs.Find("Untitled"));
    EXPECT_EQ(Act(add, offer(CEventLogFileDialog::kOKItem)),
              (Rows{"Event Log", "Outages", "Untitled", "Untitled1", "Debug"}));
    EXPECT_EQ(Act(add, offer(CEventLogFileDialog::kCancelItem)),
              (Rows{"Event Log", "Outages", "Untitled", "Untitled1", "Debug"}));
    EXPECT_EQ(offered, (std::vector<std::string>{"Untitled", "Untitled1", "Untitled2"}));
    ASSERT_NE(logs.Find("Untitled1"), nullptr);
    EXPECT_TRUE(logs.Find("Untitled1")->IsLogging());
}

// Edit opens the selected log: a new name moves its row and is announced
// as a rename; OK without a new name, and Cancel, announce none. Without
// a selection no dialog opens.
TEST_F(EventLogFileTable, EditTellsTheListOfARenameOnlyWhenTheNameChanged) {
    auto* web = New<CEventLogFile>([](CEventLogFile* l) { l->IEventLogFile("Web"_p, 0); });
    gEventLogList->AddEventLog(web);
    auto* counter = New<RenameCounter>(&RenameCounter::IRenameCounter);
    auto edit = [&](CEventLogFileTable* t) {
        Select(t, "Web");
        t->DoEdit();
    };
    EXPECT_EQ(Act(edit,
                  [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
                      return {s.Type(CEventLogFileDialog::kDailyTimeItem, "9:00 PM"), s.Click(CEventLogFileDialog::kOKItem)};
                  }),
              (Rows{"Event Log", "Outages", "Web", "Debug"}));
    EXPECT_EQ(counter->renames, 0);
    EXPECT_EQ(guitest::DescribeLog(web), "Web|R*ch|Daily at 21:00|keep 65535|every 0");
    EXPECT_EQ(Act(edit,
                  [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
                      return {s.Type(CEventLogFileDialog::kNameItem, "Alpha"), s.Click(CEventLogFileDialog::kOKItem)};
                  }),
              (Rows{"Event Log", "Outages", "Alpha", "Debug"}));
    EXPECT_EQ(counter->renames, 1);
    EXPECT_EQ(Act([&](CEventLogFileTable* t) {
                      Select(t, "Alpha");
                      t->DoEdit();
                  },
                  [&](guitest::DialogScript& s) -> std::vector<guitest::DialogScript::Action> {
                      return {s.Type(CEventLogFileDialog::kNameItem, "Beta"), s.Click(CEventLogFileDialog::kCancelItem)};
                  }),
              (Rows{"Event Log", "Outages", "Alpha", "Debug"}));
    EXPECT_EQ(counter->renames, 1);
    EXPECT_EQ(Act([](CEventLogFileTable* t) { t->DoEdit(); }, None), (Rows{"Event Log", "Outages", "Alpha", "Debug"}));
    counter->Dispose();
}

// Remove takes the selected log out of the list, but never the default
// log, Outages or Debug; without a selection nothing goes.
TEST_F(EventLogFileTable, RemoveKeepsTheDefaultAndSpecialLogs) {
    gEventLogList->AddEventLog(New<CEventLogFile>([](CEventLogFile* l) { l->IEventLogFile("Web"_p, 0); }));
    for (const char* name : {"Event Log", "Outages", "Debug"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Act(
                      [&](CEventLogFileTable* t) {
                          Select(t, name);
                          t->DoRemove();
                      },
                      None),
                  (Rows{"Event Log", "Outages", "Web", "Debug"}));
    }
    EXPECT_EQ(Act([](CEventLogFileTable* t) { t->DoRemove(); }, None), (Rows{"Event Log", "Outages", "Web", "Debug"}));
    EXPECT_EQ(Act(
                  [&](CEventLogFileTable* t) {
                      Select(t, "Web");
                      t->DoRemove();
                  },
                  None),
              (Rows{"Event Log", "Outages", "Debug"}));
    EXPECT_EQ(logs.Find("Web"), nullptr);
}
