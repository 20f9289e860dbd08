/*
 * Answers and replaces four settings lists: map colours, event logs, notification recipients and
 * modem paging. The Get methods let the owner stream its XML into a reply, or send an empty
 * element when there is no owner. The Set methods take the list as text from the event's
 * parameters; for logs, recipients and paging they read and check it whole before they change
 * anything, then apply and save it. A Set method that has replied itself returns FALSE with
 * *answered set; otherwise it returns TRUE, with the ids of new entries in the reply text.
 */
#include "UTarnSettingsLists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "CColorDefinitions.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CModemPageServer.h"
#include "CModemPageService.h"
#include "CNotifyUserList.h"
#include "CPagerNotifier.h"
#include "CSMTPMailNotifier.h"
#include "CSNMPTrapNotifier.h"
#include "CSoundNotifier.h"
#include "CStream.h"
#include "CTQDaemonApp.h"
#include "CTQPrefs.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnListener.h"
#include "CUser.h"
#include "CWeeklySchedule.h"
#include "RTQDoc.h"
#include "RTarnParamReaders.h"
#include "UCloseTime.h"
#include "UMailText.h"
#include "URandom.h"
#include "UString.h"
#include "XMemory.h"

namespace {

// out must have room for 256 bytes. Longer text is cut at 255, the most the length byte can count.
void ToP(const std::string& text, unsigned char* out) {
    size_t n = std::min<size_t>(text.size(), 255);
    out[0] = UInt8(n);
    memcpy(out + 1, text.data(), n);
}

// The parameter's bytes; empty when the event has fewer.
std::string Param(CTarnEvent* event, SInt32 n) {
    // Parameters count from 1, so the count itself is the last valid number.
    if (event->GetParamCount() < n) return std::string();
    Handle h = event->GetNthParam(n);
    return std::string(*h, size_t(event->GetNthParamSize(n)));
}

// Returns FALSE so that a Set method can refuse and leave in one statement. The text goes out as
// given, so callers escape the names they quote from the request.
Boolean Refuse(CTarnEvent* event, Boolean* answered, const std::string& text) {
    CTarnConnection* c = event->GetConnection();
    c->KROpen(event, kTarnRespBadParameter);
    c->WriteTarn(text.data(), SInt32(text.size()));
    c->KRClose();
    *answered = TRUE;
    return FALSE;
}

// A reply of the list's XML as the writer puts it on a stream.
void AnswerXML(CTarnEvent* event, const std::function<void(CStream*)>& write) {
    CTarnConnection* c = event->GetConnection();
    // With the output closed, write is not called at all and no reply is begun.
    if (!c->IsOutputOpen()) return;
    c->KROpen(event, kTarnRespOkay);
    CTarnListener::WriteBody(c, write);
    c->KRClose();
}

// Accepts digits only: no sign, no space, not empty. *value may already hold the number when the
// range test fails, so callers use it only after TRUE.
Boolean ParseDecimal(const std::string& text, long lowest, long highest, long* value) {
    // Ten digits are enough for 4294967295, the largest 32-bit id, and still fit a 64-bit long, so
    // strtol cannot overflow.
    if (text.empty() || text.size() > 10) return FALSE;
    for (char ch : text)
        if (ch < '0' || ch > '9') return FALSE;
    *value = strtol(text.c_str(), nullptr, 10);
    return *value >= lowest && *value <= highest;
}

// "HH:MM" or "HH:MM:D"; *hasDay tells which.
Boolean DecodeRotationTime(const std::string& text, UInt8* hour, UInt8* minute, UInt8* day, Boolean* hasDay) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        fields.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // The day stays 1 when the text has none; DecodeRotation then decides whether it counts.
    long d = 1;
    UInt8 h = 0, m = 0;
    // The time itself by the log dialog's own rule for a time of day.
    if (fields.size() < 2 || fields.size() > 3 || !UCloseTime::ReadStored(fields[0] + ":" + fields[1], &h, &m))
        return FALSE;
    *hasDay = fields.size() == 3;
    // Days run from 0 to 7, and 0 is stored as 1: "12:30:0" and "12:30:1" mean the same.
    if (*hasDay && !ParseDecimal(fields[2], 0, 7, &d)) return FALSE;
    *hour = h;
    *minute = m;
    *day = d == 0 ? 1 : UInt8(d);
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rotation text

Boolean UTarnSettingsLists::DecodeRotation(const std::string& text, Rotation* rotation) {
    *rotation = Rotation();
    // Empty text and a count of 0 are valid and leave the default rotation set above, which is
    // also what the caller finds after a failure.
    if (text.empty()) return TRUE;
    // The form is a count and then that many times. "2,08:00:1,20:00:5" splits into three tokens
    // and gives two weekly times, on days 1 and 5.
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        tokens.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    long count;
    // A sign, or a count above two, is malformed.
    if (!ParseDecimal(tokens[0], 0, 2, &count)) return FALSE;
    if (count == 0) return TRUE;
    // The count must match the times exactly; both missing and surplus ones make the text
    // malformed.
    if (tokens.size() != size_t(count) + 1) return FALSE;
    // Filled apart from the caller's rotation, so that a bad second time does not leave the first
    // one behind.
    Rotation r;
    Boolean weekly = FALSE;
    for (long i = 0; i < count; i++) {
        Boolean hasDay = FALSE;
        if (!DecodeRotationTime(tokens[size_t(i) + 1], &r.hour[i], &r.minute[i], &r.day[i], &hasDay)) return FALSE;
        // The first time alone decides between daily and weekly. In "2,08:00:3,20:00" the second
        // time gets day 3; in "2,08:00,20:00:3" the rotation is daily and the day of the second is
        // not applied.
        if (i == 0) weekly = hasDay;
        // A later time without a day keeps the first one's.
        if (i > 0 && !hasDay) r.day[i] = r.day[0];
    }
    r.enabled = TRUE;
    (weekly ? r.perWeek : r.perDay) = UInt8(count);
    *rotation = r;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Map colours

void UTarnSettingsLists::GetMapColors(CTarnEvent* event) {
    AnswerXML(event, [](CStream* s) {
        if (gColorDefs != nullptr)
            gColorDefs->SaveXML(s);
        else
            s->Printf("<colortable></colortable>");
    });
}

// Unlike the other lists this one is taken piece by piece: entries that cannot be read or name no
// known colour are passed over, and the rest still take effect. Only a missing parameter is
// refused.
Boolean UTarnSettingsLists::SetMapColors(CTarnEvent* event, Boolean* answered, std::string*) {
    *answered = FALSE;
    if (event->GetParamCount() < 3)
        return Refuse(event, answered, "Badly formed colortable XML. Did you forget the colortable tags?");
    std::string table = Param(event, 3);
    if (table.empty() || gColorDefs == nullptr) return TRUE;
    Boolean changed = FALSE;
    size_t start = 0;
    while (start < table.size()) {
        // The parameter is a comma-separated row of name=hex pieces; a last piece without a comma
        // after it ends the loop.
        size_t comma = table.find(',', start);
        std::string piece = table.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? table.size() : comma + 1;
        // The last "=" separates, so a name may itself contain one.
        size_t equals = piece.rfind('=');
        if (equals == std::string::npos) continue;
        std::string name = piece.substr(0, equals), value = piece.substr(equals + 1);
        // Eight hex digits are the most that fit 32 bits. Of those only the low 24 are used below.
        if (value.empty() || value.size() > 8 || value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            continue;
        UInt32 rgb = UInt32(strtoul(value.c_str(), nullptr, 16));
        SInt16 code;
        if (!CColorDefinitions::LookupColorCode(name.c_str(), &code)) continue;
        RGBColor color;
        // Multiplying by 257 repeats the byte in both halves, so that full 8-bit colour becomes
        // full 16-bit colour: FF8000 gives red 65535, green 32896 and blue 0.
        color.red = UInt16(((rgb >> 16) & 0xFF) * 257);
        color.green = UInt16(((rgb >> 8) & 0xFF) * 257);
        color.blue = UInt16((rgb & 0xFF) * 257);
        if (gColorDefs->SetColor(code, &color)) changed = TRUE;
    }
    // When no colour really changed, the documents are not repainted and nothing is saved.
    if (!changed) return TRUE;
    if (gDaemon != nullptr)
        RTQDoc::DoForDocuments1(
            [](RTQDoc doc, void*) {
                if (!doc.IsUsingColorDefinitions()) doc.ApplyBackgroundColor(TRUE);
            },
            nullptr);
    gColorDefs->SaveToPrefs();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Event logs

void UTarnSettingsLists::GetLogFileList(CTarnEvent* event) {
    AnswerXML(event, [](CStream* s) {
        if (gEventLogList != nullptr)
            gEventLogList->SaveXML(s);
        else
            s->Printf("<logfilelist></logfilelist>");
    });
}

namespace {

// One log as the list describes it, with "true" as text in the two flags. log stays null for an
// entry without an id, which is how the second pass recognises a log to be created.
struct LogEntry {
    Str255 id, name, remove, rotate, deleteFile;
    SInt32 keepAfter = 0;
    CEventLogFile* log = nullptr;
};

}  // namespace

Boolean UTarnSettingsLists::SetLogFileList(CTarnEvent* event, Boolean* answered, std::string* replyText) {
    *answered = FALSE;
    if (event->GetParamCount() < 3)
        return Refuse(event, answered, "Badly formed logfilelist XML. Did you forget the logfilelist tags?");
    // With the output closed or no log list the request is dropped, and *answered stays FALSE.
    if (!event->GetConnection()->IsOutputOpen() || gEventLogList == nullptr) return TRUE;
    std::string bytes = Param(event, 3);
    RTarnTokenReader reader(bytes);
    std::vector<LogEntry> entries;
    // A log takes six fields in this order: id, name, remove, rotate, deleteFile, keepAfter. A
    // stream that ends inside a group refuses the whole list.
    while (!reader.AtEnd()) {
        LogEntry e;
        if (!reader.NextToken(e.id) || !reader.NextToken(e.name) || !reader.NextToken(e.remove) ||
            !reader.NextToken(e.rotate) || !reader.NextToken(e.deleteFile) || !reader.NextNumber(&e.keepAfter))
            return Refuse(event, answered, "Badly formed logfilelist XML. Did you forget the logfilelist tags?");
        entries.push_back(e);
    }
    // Every id must name a log and every name be one a log may have and no
    // other log has, before anything changes.
    std::set<CEventLogFile*> renamed;
    // Names claimed by earlier entries of this same list, in lower case. The log list cannot know
    // them yet, and without this two new logs could both take one name.
    std::vector<std::string> newNames;
    for (LogEntry& e : entries) {
        if (e.id[0] > 0) {
            e.log = gEventLogList->FindEventLog(e.id, TRUE);
            if (e.log == nullptr)
                return Refuse(event, answered, "Log '" + CTarnListener::EscapedText(e.id) + "' not found.");
        }
        // The name of a log to be removed is not going to be used, so it is not checked.
        if (UString::PToStd(e.remove) == "true") continue;
        // A log that keeps its name is exempt from the name rules, so a list can be sent back as
        // it was read.
        if (e.log != nullptr && UString::EqualsExactMatch(e.log->GetNamePtr(), e.name)) continue;
        if (!CEventLogFile::IsLegalName(e.name))
            return Refuse(event, answered,
                          "The name \"" + CTarnListener::EscapedText(e.name) + "\" is not a valid log name.");
        std::string lower = UString::PToStd(e.name);
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        // Nothing has been applied yet, so a name that a removal or renaming in the same list
        // would free still counts as taken.
        Boolean taken = gEventLogList->EqualNameCount(e.name, e.log) > 0 ||
                        std::find(newNames.begin(), newNames.end(), lower) != newNames.end();
        if (taken)
            return Refuse(event, answered,
                          "A log named \"" + CTarnListener::EscapedText(e.name) + "\" already exists.");
        newNames.push_back(lower);
    }
    // A bad rotation text is only noted in the loop. The other settings of that log and the rest
    // of the list are applied and saved before it is reported.
    Boolean badRotation = FALSE;
    for (LogEntry& e : entries) {
        if (UString::PToStd(e.remove) == "true") {
            // Taken out of the list before it is disposed of, so that the list does not keep a
            // pointer to a dead log.
            gEventLogList->RemoveEventLog(e.log);
            e.log->Dispose();
            continue;
        }
        Boolean isNew = e.log == nullptr, nameChanged = FALSE;
        if (isNew) {
            // The cast picks one overload of IEventLogFile, which New could not choose by itself.
            e.log = New<CEventLogFile>(
                static_cast<void (CEventLogFile::*)(const unsigned char*, UInt32)>(&CEventLogFile::IEventLogFile),
                static_cast<const unsigned char*>(e.name), UInt32(0));
            char id[16];
            // New logs are reported as "L", the id in hex and a comma: id 26 gives "L1a,". Even
            // eight hex digits fit the 16 bytes.
            snprintf(id, sizeof id, "L%x,", unsigned(e.log->GetLogID()));
            *replyText += id;
        } else if (!UString::EqualsExactMatch(e.log->GetNamePtr(), e.name)) {
            e.log->SetName(e.name);
            nameChanged = TRUE;
        }
        // The clamp comes before the cast to 16 bits: 70000 becomes 65534, where the bare cast
        // would give 4464. Without the "true" flag the number is ignored and the log keeps
        // everything.
        e.log->SetKeepLastCount(UString::PToStd(e.deleteFile) == "true" ? UInt16(std::clamp<SInt32>(e.keepAfter, 0, 0xFFFE))
                                                             : UInt16(CEventLogFile::kKeepAll));
        Rotation r;
        // After a failure r is the default rotation, and that is what this log gets.
        if (!DecodeRotation(UString::PToStd(e.rotate), &r)) badRotation = TRUE;
        e.log->SetCloseEnabled(r.enabled);
        // DecodeRotation fills only one of the two counts. The days of the week are applied only
        // in the weekly case.
        if (r.perDay > 0) {
            e.log->SetClosePerDay(r.perDay);
            for (SInt16 i = 0; i < r.perDay; i++) e.log->SetCloseTime(i, r.hour[i], r.minute[i]);
        } else if (r.perWeek > 0) {
            e.log->SetClosePerWeek(r.perWeek);
            for (SInt16 i = 0; i < r.perWeek; i++) {
                e.log->SetCloseTime(i, r.hour[i], r.minute[i]);
                e.log->SetCloseDayOfWeek(i, r.day[i]);
            }
        }
        // A new log joins the list only now, when its settings are complete; an existing one is
        // announced as updated, with word on whether its name changed.
        if (isNew)
            gEventLogList->AddEventLog(e.log);
        else
            gEventLogList->UpdateEventLog(e.log, nameChanged);
    }
    gEventLogList->SavePrefSettings();
    if (badRotation) {
        std::string text = "Badly formed rotate parameter. No rotation set.";
        // This refusal is the whole reply, so the ids of logs just created have to travel in it,
        // as in "No rotation set. L1a,". The reply text is emptied because they have been sent.
        if (!replyText->empty()) text += " " + *replyText;
        replyText->clear();
        return Refuse(event, answered, text);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Notification recipients

void UTarnSettingsLists::GetNotificationList(CTarnEvent* event) {
    AnswerXML(event, [](CStream* s) {
        // The cast gives null both for a missing user list and for one of another class; either
        // way the reply is an empty list.
        if (auto* list = dynamic_cast<CNotifyUserList*>(gUserList))
            list->SaveUserListXML(s);
        else
            s->Printf("<notificationlist></notificationlist>");
    });
}

SInt16 UTarnSettingsLists::ConvertNotifyStringToShort(const unsigned char* text) {
    // The position gives the method number, counted from 1: smtpmail is 1, audible 4, winpopup 8.
    // Reordering the names would change what the stored numbers mean.
    static const char* const kMethods[] = {"smtpmail", "applescript", "macpager", "audible",
                                           "snmptrap", "snpppager",   "modempager", "winpopup"};
    for (SInt16 i = 0; i < 8; i++)
        if (UString::EqualsCaseInsensC(UString::PToStd(text).c_str(), kMethods[i])) return SInt16(i + 1);
    // An unknown method name is not refused; the recipient is notified by sound.
    return CUser::kMethodSound;
}

namespace {

const char kUnexpectedValue[] = "Badly formed notificationlist XML. Unexpected value in notification stream.";
const char kUnexpectedEnd[] = "Badly formed notificationlist XML. Unexpected end of notification stream.";

// One recipient's blocks as read; applied only once the whole stream read.
struct RecipientEntry {
    // user stays null until an existing recipient is found. For an entry without a delete mark,
    // null means that one is to be created.
    Str255 id, name, method, remove;
    CUser* user = nullptr;
    struct Block {
        std::string kind;
        std::vector<std::string> values;  // tokens, then the text when one came
        Boolean hasText = FALSE;
        std::string text;
    };
    std::vector<Block> blocks;
};

// The values each block carries before its end token: tokens, and
// whether a subject token and a text block follow.
struct BlockForm {
    // ApplyBlock picks values by position and trusts these counts, so a change to the tokens of a
    // kind has to be made in both places.
    const char* kind;
    SInt32 tokens;
    Boolean message;
};
const BlockForm kBlockForms[] = {{"weeklyschedule", 2, FALSE}, {"smtpmail", 1, TRUE},   {"audible", 6, FALSE},
                                 {"snmptrap", 2, FALSE},       {"networkpager", 1, TRUE}, {"modempager", 1, TRUE},
                                 {"winpopup", 1, TRUE}};

// Reads the stream into entries; the refusal text when it is malformed.
// A recipient described for a test has no delete mark that counts.
std::string ReadRecipients(RTarnTokenReader& reader, std::vector<RecipientEntry>* entries,
                           Boolean markIgnored = FALSE) {
    // A recipient runs from "begin notification" through id, name, method and delete mark to its
    // blocks and "end notification". Empty text returned means success; after a failure the
    // entries read so far remain in the vector, and callers must not apply them.
    Str255 token;
    while (!reader.AtEnd()) {
        if (!reader.NextToken(token)) return kUnexpectedEnd;
        if (UString::PToStd(token) != "begin notification") return kUnexpectedValue;
        RecipientEntry e;
        if (!reader.NextToken(e.id) || !reader.NextToken(e.name) || !reader.NextToken(e.method) ||
            !reader.NextToken(e.remove))
            return kUnexpectedEnd;
        for (;;) {
            if (!reader.NextToken(token)) return kUnexpectedValue;
            std::string t = UString::PToStd(token);
            if (t == "end notification") break;
            const BlockForm* form = nullptr;
            for (const BlockForm& f : kBlockForms)
                if (t == std::string("begin ") + f.kind) form = &f;
            // A recipient marked for removal may carry no blocks, unless the caller ignores the
            // mark.
            if (form == nullptr || (UString::PToStd(e.remove) == "true" && !markIgnored)) return kUnexpectedValue;
            RecipientEntry::Block block;
            block.kind = form->kind;
            Str255 value;
            for (SInt32 i = 0; i < form->tokens; i++) {
                if (!reader.NextToken(value)) return kUnexpectedEnd;
                block.values.push_back(UString::PToStd(value));
            }
            const std::string end = std::string("end ") + form->kind;
            // The message (a subject and its text) is there only when the
            // block had one.
            RTarnTokenReader ahead = reader;
            // The copied reader looks one token ahead without moving the real one. If the end
            // token follows the address, there is no message; anything else is the subject, and
            // the text comes after it.
            if (form->message && (!ahead.NextToken(token) || UString::PToStd(token) != end)) {
                if (!reader.NextToken(value)) return kUnexpectedEnd;
                block.values.push_back(UString::PToStd(value));
                if (!reader.NextText(&block.text, &block.hasText)) return kUnexpectedEnd;
            }
            if (!reader.NextToken(token)) return kUnexpectedEnd;
            if (UString::PToStd(token) != end) return kUnexpectedValue;
            // Checked while reading, so that a bad address refuses the list before any recipient
            // has changed.
            if (block.kind == "smtpmail" && !UMailText::IsStorableAddress(block.values[0]))
                return UMailText::kNotStorableText;
            e.blocks.push_back(block);
        }
        entries->push_back(e);
    }
    return "";
}

// The handle is not released here; ApplyBlock passes it to a notifier's setter and keeps no
// reference. Empty text gives a handle of size zero.
Handle NewTextHandle(const std::string& text) {
    Handle h = XNewHandle(SInt32(text.size()));
    if (!text.empty()) memcpy(*h, text.data(), text.size());
    return h;
}

// Puts one block into the user's matching notifier or schedule. A recipient keeps its old settings
// for kinds that the list did not mention.
void ApplyBlock(CUser* user, const RecipientEntry::Block& b) {
    Str255 p0, p1;
    ToP(b.values.empty() ? "" : b.values[0], p0);
    ToP(b.values.size() < 2 ? "" : b.values[1], p1);
    if (b.kind == "weeklyschedule") {
        CWeeklySchedule* schedule = user->GetWeeklySchedule();
        schedule->SetAlive(b.values[0] == "true");
        // Two hex digits describe one byte of the schedule, hence the limit of twice kBytes. A
        // shorter text passes its own length, so nothing behind it is read.
        schedule->ReadHex(p1 + 1, std::min<SInt32>(p1[0], CWeeklySchedule::kBytes * 2));
    } else if (b.kind == "smtpmail") {
        CSMTPMailNotifier* mail = user->GetEmailInfo();
        mail->SetEmailAddress(p0);
        // Message and subject are replaced only when the block brought them; an address alone
        // leaves both as they were.
        if (b.hasText) mail->SetEmailMessage(NewTextHandle(b.text));
        if (b.values.size() > 1) mail->SetEmailSubject(NewTextHandle(b.values[1]));
    } else if (b.kind == "audible") {
        // The values stand in the order of the sound events. The block's six tokens must cover
        // kSoundCount, since the index is not checked.
        for (SInt32 i = 0; i < CSoundNotifier::kSoundCount; i++) {
            Str255 sound;
            ToP(b.values[size_t(i)], sound);
            user->GetSoundInfo()->SetSound(CSoundNotifier::SoundEvent(i), sound);
        }
    } else if (b.kind == "snmptrap") {
        user->GetTrapInfo()->SetAddressStr(p0);
        user->GetTrapInfo()->SetCommunity(p1);
    } else {
        // The three pagers have different classes, so each is cast to the common base to give the
        // expression one type. The last branch is winpopup, the only kind left.
        CPagerNotifier* pager = b.kind == "networkpager" ? static_cast<CPagerNotifier*>(user->GetNetworkPagerInfo())
                                : b.kind == "modempager" ? static_cast<CPagerNotifier*>(user->GetModemPagerInfo())
                                                         : static_cast<CPagerNotifier*>(user->GetWinPopupInfo());
        pager->SetID(p0);
        if (b.hasText) pager->SetMessage(NewTextHandle(b.text));
    }
}

}  // namespace

// Works in three steps: read the stream, find the recipients it names, then apply. The first two
// can refuse and change nothing; after them the list is carried through and saved.
Boolean UTarnSettingsLists::SetNotificationList(CTarnEvent* event, Boolean* answered, std::string* replyText) {
    *answered = FALSE;
    if (event->GetParamCount() < 3)
        return Refuse(event, answered, "Badly formed notificationlist XML. Did you forget the notification tags?");
    auto* list = dynamic_cast<CNotifyUserList*>(gUserList);
    if (!event->GetConnection()->IsOutputOpen() || list == nullptr) return TRUE;
    std::string bytes = Param(event, 3);
    RTarnTokenReader reader(bytes);
    std::vector<RecipientEntry> entries;
    std::string error = ReadRecipients(reader, &entries);
    if (!error.empty()) return Refuse(event, answered, error);
    for (RecipientEntry& e : entries) {
        // Neither an id nor a delete mark: a new recipient, with nobody to look up.
        if (e.id[0] == 0 && UString::PToStd(e.remove) != "true") continue;
        UInt32 id = 0;
        // An id that is not a valid number leaves user null, and is answered as not found like an
        // id that nobody has.
        if (e.id[0] > 0 && ReadRecipientID(UString::PToStd(e.id), &id)) e.user = list->FindUserByID(id);
        // The name serves for the lookup only when the id is empty, which after the test above
        // means a removal by name.
        if (e.user == nullptr && e.id[0] == 0) e.user = list->FindUserByName(e.name);
        if (e.user == nullptr)
            return Refuse(event, answered,
                          "Recipient '" + CTarnListener::EscapedText(e.id[0] > 0 ? e.id : e.name) + "' not found.");
    }
    for (RecipientEntry& e : entries) {
        if (UString::PToStd(e.remove) == "true") {
            list->RemoveUser(e.user);
            e.user->Dispose();
            continue;
        }
        // The first pass refused entries that had to exist and did not, so a null user here can
        // only be a new one.
        Boolean isNew = e.user == nullptr;
        if (isNew) {
            e.user = list->NewUser(e.name);
            *replyText += RecipientIDText(e.user->GetID()) + ",";
        } else {
            e.user->SetName(e.name);
        }
        e.user->SetNotifyMethod(ConvertNotifyStringToShort(e.method));
        for (const RecipientEntry::Block& b : e.blocks) ApplyBlock(e.user, b);
        // Added or announced only after method and blocks are in place, so the list is told about
        // a finished recipient.
        if (isNew)
            list->AddUser(e.user);
        else
            list->UpdateUser(e.user);
    }
    list->SaveImmediately();
    return TRUE;
}

// Ids are written as signed numbers: 4294967295 goes out as "-1". ReadRecipientID turns that back
// into the same id.
std::string UTarnSettingsLists::RecipientIDText(UInt32 id) { return std::to_string(SInt32(id)); }

Boolean UTarnSettingsLists::ReadRecipientID(const std::string& text, UInt32* id) {
    const Boolean negative = !text.empty() && text[0] == '-';
    long value = 0;
    // Both spellings of a high id are accepted: "-1" and "4294967295" read as the same number.
    // Zero is refused in either form, and a negative number may go down to -2147483648.
    if (!ParseDecimal(negative ? text.substr(1) : text, 1, negative ? 0x80000000L : 0xFFFFFFFFL, &value)) return FALSE;
    *id = negative ? UInt32(-value) : UInt32(value);
    return TRUE;
}

// Builds a recipient that is never put on the user list, so the caller has to dispose of it. Null
// means that the refusal has already been sent.
CUser* UTarnSettingsLists::ReadTestRecipient(CTarnEvent* event) {
    Boolean answered = FALSE;
    if (event->GetParamCount() < 1) {
        Refuse(event, &answered, "Badly formed notificationlist XML. Did you forget the notification tags?");
        return nullptr;
    }
    std::string bytes = Param(event, 1);
    RTarnTokenReader reader(bytes);
    std::vector<RecipientEntry> entries;
    // TRUE lets a description marked for removal still carry its blocks.
    std::string error = ReadRecipients(reader, &entries, TRUE);
    // An empty stream reads without error, but here there must be a recipient to return.
    if (error.empty() && entries.empty()) error = kUnexpectedEnd;
    if (!error.empty()) {
        Refuse(event, &answered, error);
        return nullptr;
    }
    // Further recipients in the stream must be well formed, but only the first is used.
    const RecipientEntry& e = entries.front();
    CUser* user = New<CUser>([](CUser* u, const unsigned char* n) { u->IUser(n, 0); },
                             static_cast<const unsigned char*>(e.name));
    try {
        user->SetNotifyMethod(ConvertNotifyStringToShort(e.method));
        for (const RecipientEntry::Block& b : e.blocks) ApplyBlock(user, b);
    } catch (...) {
        // Nothing else refers to the user yet, so it has to be released here before the exception
        // goes on.
        user->Dispose();
        throw;
    }
    return user;
}

// ---------------------------------------------------------------------------
// Modem paging

void UTarnSettingsLists::GetModemPageSettings(CTarnEvent* event) {
    AnswerXML(event, [](CStream* s) {
        if (gModemPageServer != nullptr)
            gModemPageServer->SavePrefsXML(s);
        else
            s->Printf("<modempagesettings></modempagesettings>");
    });
}

namespace {

const char kNameRequired[] = "Badly formed modempagesettings XML. Name attribute required.";

// An id of an existing entry: not empty and not beginning with "0".
Boolean NamesExisting(const unsigned char* id, UInt32* value) {
    // "0", "012" and text that is not a number are all refused. *value is then left alone, and
    // callers rely on this by setting it to 0 beforehand.
    long v;
    if (id[0] == 0 || id[1] == '0' || !ParseDecimal(UString::PToStd(id), 1, 0xFFFFFFFFL, &v)) return FALSE;
    *value = UInt32(v);
    return TRUE;
}

// The position in the array is the parity code. An unknown word gives 1, even, which goes with the
// default of 7 data bits used when a service is applied.
UInt8 ParityOf(const unsigned char* text) {
    static const char* const kParities[] = {"none", "even", "odd", "mark", "space"};
    for (UInt8 i = 0; i < 5; i++)
        if (UString::PToStd(text) == kParities[i]) return i;
    return 1;
}

UInt32 NewServiceID() {
    // Starts from a random number and steps by 7 past ids in use. Zero is skipped because a
    // service id of 0 stands for no service.
    UInt32 id = UInt32(URandom::NewUniqueSInt32());
    while (id == 0 || gModemPageServer->FindPageService(id) != nullptr) id += 7;
    return id;
}

}  // namespace

// Services arrive in parameter 3 and subscribers in parameter 4. Both are read and checked first,
// then services are applied before subscribers, who may refer to them by name.
Boolean UTarnSettingsLists::SetModemPageSettings(CTarnEvent* event, Boolean* answered, std::string* replyText) {
    *answered = FALSE;
    if (event->GetParamCount() < 4)
        return Refuse(event, answered,
                      "Badly formed modempagesettings XML. Did you forget the modempagesettings tags?");
    if (!event->GetConnection()->IsOutputOpen() || gModemPageServer == nullptr) return TRUE;
    std::string serviceBytes = Param(event, 3), userBytes = Param(event, 4);
    // A service row holds id, remove, name, data bits, parity, stop bits, baud rate, telephone
    // number, password, modem setup and device. A subscriber row holds id, remove, user id,
    // service id, service name and pager number. The subscripts below follow this order.
    const SInt32 kServiceFields = 11, kUserFields = 6;
    std::vector<std::vector<std::vector<unsigned char>>> services, users;
    // One loop reads both lists; the tuples hold pointers, so the rows land in the two vectors
    // above.
    for (auto [bytes, fields, rows] : {std::make_tuple(&serviceBytes, kServiceFields, &services),
                                       std::make_tuple(&userBytes, kUserFields, &users)}) {
        RTarnTokenReader reader(*bytes);
        while (!reader.AtEnd()) {
            std::vector<std::vector<unsigned char>> row;
            for (SInt32 i = 0; i < fields; i++) {
                // A length byte and up to 255 bytes of text, so token.data() can be used wherever
                // such a string is expected.
                std::vector<unsigned char> token(256, 0);
                if (!reader.NextToken(token.data()))
                    return Refuse(event, answered,
                                  "Badly formed modempagesettings XML. Did you forget the modempagesettings tags?");
                row.push_back(token);
            }
            rows->push_back(row);
        }
    }
    // Refusals before anything changes: a nameless entry, an id of nobody,
    // a subscriber without a service.
    for (auto& s : services) {
        UInt32 id;
        if (UString::PToStd(s[1].data()) == "true") {
            // A removal needs the id of a service that exists; a name alone is not enough.
            if (!NamesExisting(s[0].data(), &id) || gModemPageServer->FindPageService(id) == nullptr)
                return Refuse(event, answered, "Modem paging service '" + CTarnListener::EscapedText(s[0].data()) +
                                                   "' not found.");
            continue;
        }
        if (s[2][0] == 0) return Refuse(event, answered, kNameRequired);
        // An id that NamesExisting does not accept, such as an empty one, is no error: the row
        // then describes a new service.
        if (NamesExisting(s[0].data(), &id) && gModemPageServer->FindPageService(id) == nullptr)
            return Refuse(event, answered,
                          "Modem paging service '" + CTarnListener::EscapedText(s[0].data()) + "' not found.");
    }
    for (auto& u : users) {
        UInt32 id;
        if (UString::PToStd(u[1].data()) == "true") {
            if (!NamesExisting(u[0].data(), &id) || gModemPageServer->FindPageUser(id) == nullptr)
                return Refuse(event, answered,
                              "Modem paging user '" + CTarnListener::EscapedText(u[0].data()) + "' not found.");
            continue;
        }
        if (u[2][0] == 0) return Refuse(event, answered, kNameRequired);
        if (NamesExisting(u[0].data(), &id) && gModemPageServer->FindPageUser(id) == nullptr)
            return Refuse(event, answered,
                          "Modem paging user '" + CTarnListener::EscapedText(u[0].data()) + "' not found.");
        if (NamesExisting(u[3].data(), &id) && gModemPageServer->FindPageService(id) == nullptr)
            return Refuse(event, answered,
                          "Modem paging service '" + CTarnListener::EscapedText(u[3].data()) + "' not found.");
        // Without a usable service id the subscriber is tied by name, either to a service the
        // server already has or to one in this list that is not being removed.
        if (u[3][0] == 0 || u[3][1] == '0') {
            Boolean named = FALSE;
            for (auto& s : services)
                if (UString::PToStd(s[2].data()) == UString::PToStd(u[4].data()) && UString::PToStd(s[1].data()) != "true") named = TRUE;
            if (u[4][0] == 0 || (!named && gModemPageServer->FindPageService(u[4].data()) == nullptr))
                return Refuse(event, answered,
                              "Badly formed modempagesettings XML. User has neither valid service id or valid service "
                              "name.");
        }
    }
    // Collected apart so that the reply gives the new service ids first and the new subscriber ids
    // after them, each followed by a comma.
    std::string serviceIDs, userIDs;
    for (auto& s : services) {
        UInt32 id = 0;
        // The result is not tested: id stays 0 when the field names nothing existing, and 0 leads
        // to a new service below.
        NamesExisting(s[0].data(), &id);
        if (UString::PToStd(s[1].data()) == "true") {
            gModemPageServer->RemovePageService(id);
            continue;
        }
        CModemPageService* service = id != 0 ? gModemPageServer->FindPageService(id) : nullptr;
        if (service != nullptr) {
            service->SetServiceName(s[2].data());
        } else {
            UInt32 newID = NewServiceID();
            service = New<CModemPageService>(&CModemPageService::IModemPageService, newID,
                                             static_cast<const unsigned char*>(s[2].data()));
            // Added at once, so that the next call of NewServiceID sees this id as taken.
            gModemPageServer->AddPageService(service);
            serviceIDs += std::to_string(newID) + ",";
        }
        long number;
        // Numbers that are malformed or out of range are replaced, not refused: 300 baud, 7 data
        // bits, 1 stop bit. A data bits field of "9", for example, becomes 7.
        service->SetBaudRate(ParseDecimal(UString::PToStd(s[6].data()), 1, 0x7FFFFFFF, &number) ? UInt32(number) : 300);
        service->SetBits(ParseDecimal(UString::PToStd(s[3].data()), 5, 8, &number) ? UInt8(number) : 7);
        service->SetDeviceID(s[10].data());
        service->SetModemInit(s[9].data());
        service->SetParity(ParityOf(s[4].data()));
        service->SetPassword(s[8].data());
        service->SetStopBits(ParseDecimal(UString::PToStd(s[5].data()), 1, 2, &number) ? UInt8(number) : 1);
        service->SetTelNo(s[7].data());
    }
    for (auto& u : users) {
        UInt32 id = 0;
        NamesExisting(u[0].data(), &id);
        if (UString::PToStd(u[1].data()) == "true") {
            gModemPageServer->RemovePageUser(id);
            continue;
        }
        CModemPageUser* user = id != 0 ? gModemPageServer->FindPageUser(id) : nullptr;
        if (user != nullptr) {
            user->SetUserID(u[2].data());
        } else {
            user = New<CModemPageUser>(&CModemPageUser::IModemPageUser);
            // A new subscriber gets its number before it joins the server, and that number is what
            // the reply reports.
            user->SetUserNumID(gModemPageServer->NewUserNumID());
            user->SetUserID(u[2].data());
            gModemPageServer->AddPageUser(user);
            userIDs += std::to_string(user->GetUserNumID()) + ",";
        }
        user->SetPagerNumber(u[5].data());
        UInt32 service = 0;
        if (!NamesExisting(u[3].data(), &service)) {
            // The services of this list are in place by now, so a name that first appeared in it
            // is found here. If nobody has the name, the subscriber is stored with service 0.
            CModemPageService* named = gModemPageServer->FindPageService(u[4].data());
            service = named != nullptr ? named->GetServiceID() : 0;
        }
        user->SetServiceID(service);
    }
    // The server's settings are stored first, so that the preferences written to disk next include
    // them.
    gModemPageServer->SavePrefSettings();
    if (gPrefs != nullptr) gPrefs->WritePrefsToDisk();
    *replyText = serviceIDs + userIDs;
    return TRUE;
}
