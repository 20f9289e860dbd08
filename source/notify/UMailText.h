// The text forms of an outgoing mail: addresses reduced to their bracketed
// form, the header and the body as they go after DATA.
//
// Address reduction (CopyEmailAddress): the span inside the first "<" and
// the last ">" (the whole text without them; its last character is the
// span's end, so one character alone reduces to nothing), less comments in
// parentheses (nested ones counted), parentheses and white space, inside
// "<" ">". Each byte loses its top bit before anything else is decided, so
// no byte of the span can become CR, LF or a blank on the wire. Nothing
// remains: "<>".
// A destination list is split at commas; entries that reduce to "<>" are
// left out (a RCPT TO must name someone).
//
// Stored addresses (sender, errors-to, a recipient's destinations) hold
// printable ASCII only (IsStorableAddress): whoever stores one refuses any
// other byte with kNotStorableText, so what is sent is what was typed.
//
// Header: Date, From, To, Subject, "Errors-to:" (when set; no blank after
// the colon), the mailer lines, an empty line; each line at most 255 bytes
// with its CR LF. Every byte loses its top bit first, then tab, CR and LF
// become blanks, so no text (a device's trap text, a subject) can end a
// header line early or start a new one.
//
// Body: top bits cleared; CR, LF and CR LF each end a line, written as
// CR LF (no bare LF reaches the server); lines wrap at 80 characters at the
// last blank (a word longer than 80 is cut after its 80th character; a run
// of blanks ends its line at 120); a line that starts with "." gets a
// second one. The message data is header, body and CR LF "." CR LF.
#pragma once

#include <string>
#include <vector>

#include "XTypes.h"

class UMailText {
public:
    static constexpr size_t kMaxHeaderText = 240;
    static constexpr size_t kMaxHeaderLine = 255;
    static constexpr size_t kWrapMargin = 80;
    static constexpr size_t kWrapLimit = 120;

    // "<...>" or "<>".
    static std::string CopyEmailAddress(const std::string& text);
    // True when every byte is printable ASCII, blank to "~".
    static Boolean IsStorableAddress(const std::string& address);
    static Boolean IsStorableAddress(const unsigned char* address);
    static constexpr const char* kNotStorableText =
        "An e-mail address may hold printable ASCII characters only.";
    // The usable addresses of a comma-separated list, in order.
    static std::vector<std::string> CopyEmailAddressList(const std::string& destinations);

    struct Header {
        std::string date;       // RFC 822 form
        std::string from;       // the sender as configured
        std::string to;         // the destinations as given
        std::string subject;
        std::string errorsTo;   // empty: no line
        std::vector<std::string> mailerLines;  // "X-Mailer: Topowatcher"
    };
    // The header lines and the empty line, each ending in CR LF.
    static std::string CreateMesgHeader(const Header& header);
    static std::string CreateMesgBody(const void* body, SInt32 length);
    // Header, body and the terminator.
    static std::string CreateEmailData(const Header& header, const void* body, SInt32 length);
};
