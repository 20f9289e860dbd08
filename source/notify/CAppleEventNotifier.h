// The AppleScript delivery method of a recipient ("applescript", 2): the
// application chosen to receive the notification, as an alias record.
// This platform has no Apple events: the alias is kept, stored and copied
// so that settings written elsewhere survive, and every delivery fails
// with -1 (the recipient writes the failed line).
//
// XML: "<applescript><script>" then "null", or "alis" and the alias bytes
// as upper-case hex pairs, "</script></applescript>". Loading a descriptor
// of another type leaves the alias as it was.
#pragma once

#include "CUserNotifier.h"

class CAppleEventNotifier : public CUserNotifier {
public:
    void IAppleEventNotifier() {}
    void Dispose() override;
    SInt16 Notify(const unsigned char* userName, CUserMessage* message) override;
    void SaveXML(CStream* stream) override;
    // Reads the descriptor text; the handle is consumed.
    void LoadXMLHandle(Handle text);
    void CopyNotifier(const CAppleEventNotifier* other);

    Handle GetAlias() const { return itsAlias; }
    // Takes alias (NULL: none).
    void SetAlias(Handle alias);
    void ClearApp() { SetAlias(nullptr); }

protected:
    ~CAppleEventNotifier() override = default;

private:
    Handle itsAlias = nullptr;
};
