// One notification recipient: a unique non-zero id (the key of the
// devices' subscriptions), a name (compared without regard to case), the
// delivery method in use, a weekly schedule with its active flag, and one
// notifier of every method at once, so switching methods keeps the
// settings of the others:
//
//     1 smtpmail  2 applescript  3 macpager  4 audible  5 snmptrap
//     6 snpppager  7 modempager  8 winpopup
//
// Notify delivers a due message: nothing outside the schedule; else the
// method's notifier after the paging switch (pager methods) and the quiet
// period, and one event line that begins "Sent", "Failed to send" or
// "Silenced". Every notifier runs under one handler that turns an
// exception into its error code. Methods without a channel on this
// platform (Apple events, outside pagers, pop-ups) keep their settings and
// fail with -1.
//
// Stored forms: the "notification" element of the list's XML (SaveXML,
// read by RUserLoadContentHandler) and the older tagged record of
// versions 0 to 6 (IUser from a stream, Save writes version 6). Values
// from outside never reach an assertion: an unknown method name reads as
// audible, a method number outside 1 to 8 as audible.
//
// The recipient list owns its recipients. Main thread only; the quiet
// period and the paging switch are shared by all recipients.
#pragma once

#include "CObject.h"
#include "XDateTime.h"

class CAppleEventNotifier;
class CModemPagerNotifier;
class CNetworkPagerNotifier;
class CRadioPagerNotifier;
class CSMTPMailNotifier;
class CSNMPTrapNotifier;
class CSoundNotifier;
class CStream;
class CUserMessage;
class CUserNotifier;
class CWeeklySchedule;
class CWinPopupNotifier;
class RXMLAttrList;

class CUser : public CObject {
public:
    enum NotifyMethod : SInt16 {
        kMethodEmail = 1,
        kMethodAppleEvent,
        kMethodMacPager,
        kMethodSound,
        kMethodTrap,
        kMethodNetworkPager,
        kMethodModemPager,
        kMethodWinPopup,
        kLastNotifyMethod = kMethodWinPopup
    };
    enum : SInt16 { kPrefPagingDisabled = 1676 };

    // A fresh recipient with every default: the mail templates, the pager
    // texts, the sounds, method 1, a schedule that is always on.
    void IUser(const unsigned char* name, UInt32 id);
    // The older record of the given version (0 to 6); id as stored.
    void IUser(CStream* stream, SInt16 version);
    void Dispose() override;
    // The schedule, the method and the mail, Apple-event, outside pager,
    // sound, trap and pop-up settings; SNPP and modem settings stay.
    void CopyUser(const CUser* other);

    UInt32 GetID() const { return itsID; }
    void SetID(UInt32 id) { itsID = id; }
    void GetName(unsigned char* out) const;
    const unsigned char* GetNamePtr() const { return itsName; }
    void SetName(const unsigned char* name);
    Boolean EqualName(const unsigned char* name) const;
    SInt32 CompareName(const CUser* other) const;

    SInt16 GetNotifyMethod() const { return itsMethod; }
    // 1..8 (asserted); the old method becomes the previous one.
    void SetNotifyMethod(SInt16 method);
    SInt16 GetPreviousNotifyMethod() const { return itsPreviousMethod; }
    Boolean GetScheduleAlive() const;
    void SetScheduleAlive(Boolean alive);
    CWeeklySchedule* GetWeeklySchedule() const { return itsSchedule; }
    void SetWeeklySchedule(const CWeeklySchedule* schedule);
    SInt16 GetIconID() const;
    static SInt16 LookupIconID(SInt16 method, Boolean alive);

    CSMTPMailNotifier* GetEmailInfo() const { return itsMail; }
    CAppleEventNotifier* GetAppleEventInfo() const { return itsAppleEvent; }
    CRadioPagerNotifier* GetMacPagerInfo() const { return itsMacPager; }
    CSoundNotifier* GetSoundInfo() const { return itsSound; }
    CSNMPTrapNotifier* GetTrapInfo() const { return itsTrap; }
    CNetworkPagerNotifier* GetNetworkPagerInfo() const { return itsNetworkPager; }
    CModemPagerNotifier* GetModemPagerInfo() const { return itsModemPager; }
    CWinPopupNotifier* GetWinPopupInfo() const { return itsWinPopup; }

    // message NULL: a test notification.
    void Notify(CUserMessage* message);
    // Free text for tests and pages sent by hand: no quiet period, no
    // paging switch, a line only on failure.
    void CustomNotify(const unsigned char* subject, const void* text, SInt32 length);
    // Follows the schedule; when it becomes active the devices of every
    // open map send this recipient their present problems.
    void Poll();

    // "notification" element; the read-only summary; the sound set (sound
    // recipients only).
    Boolean LoadXML(RXMLAttrList* attrs);
    void SaveXML(CStream* stream) const;
    void SaveNotificationXML(CStream* stream) const;
    void SaveSoundSetXML(CStream* stream) const;
    void Save(CStream* stream) const;

    // 1..8 for an exact method name, else 0; the name of 1..8 (asserted).
    static SInt16 LookupMethod(const unsigned char* name);
    static void LookupMethod(SInt16 method, unsigned char* name);

    // Every delivery is silenced until minutes from now (minutes > 0).
    static void StartQuietPeriod(SInt32 minutes);
    static Boolean IsQuietPeriod();
    static void EndQuietPeriod() { cEndTimeQuietPeriod = 0; }
    static Boolean IsPagingEnabled() { return cPagingEnabled; }
    static void SetPagingEnabled(Boolean enabled) { cPagingEnabled = enabled; }
    // Whether paging is on, kept in preference 1676 (on when it is false).
    static void LoadPrefSettings();
    static void SavePrefSettings();
    // Runs the notifier inside the handler every method shares: an
    // exception becomes its error code.
    static SInt16 Deliver(CUserNotifier* notifier, const unsigned char* name, CUserMessage* message);

protected:
    ~CUser() override = default;

private:
    void MakeNotifiers();
    void Activate();

    UInt32 itsID = 0;
    Str255 itsName = {0};
    CSMTPMailNotifier* itsMail = nullptr;
    CRadioPagerNotifier* itsMacPager = nullptr;
    CAppleEventNotifier* itsAppleEvent = nullptr;
    CSoundNotifier* itsSound = nullptr;
    CSNMPTrapNotifier* itsTrap = nullptr;
    CNetworkPagerNotifier* itsNetworkPager = nullptr;
    CModemPagerNotifier* itsModemPager = nullptr;
    CWinPopupNotifier* itsWinPopup = nullptr;
    SInt16 itsMethod = kMethodEmail;
    SInt16 itsPreviousMethod = kMethodEmail;
    CWeeklySchedule* itsSchedule = nullptr;
    Boolean itsLastActivity = FALSE;

    static inline Boolean cPagingEnabled = TRUE;
    static inline UInt32 cEndTimeQuietPeriod = 0;
};
