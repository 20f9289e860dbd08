// Handing a URL to the desktop's URL opener, and telling the user why it
// could not be opened.
//
// LaunchURL gives the URL to xdg-open (through the launcher: one argument,
// no shell; only the schemes the launcher takes) without its angle
// brackets, a bare "name@host" as a mailto URL, and waits a while for the
// opener's answer: 0 when it took the URL (or still runs after the wait:
// a browser that stays in the foreground took it), kNoHelperErr (-5012)
// when it found no program for the scheme (its exit status 3), otherwise
// the opener's exit status or the launcher's error (kErrParam for a URL
// the launcher refuses).
//
// GetURLHelper names the desktop's program for a scheme, as
// `xdg-mime query default x-scheme-handler/<scheme>` answers it (empty
// when it names none). ReportErr shows the stop alert for an error, ^0 its
// number: nothing for 0; the general 1006 for a URL without a scheme or an
// error of no other kind; for -5012, 1007 naming the scheme (^1) and its
// program (^2), or 1008 naming the scheme when the desktop has none; for
// -666 (not configured) 1005 naming the scheme.
//
// ExtractURLScheme: the first run of letters and digits of the URL ("  http://x"
// gives "http", "ops@host" gives "ops", punctuation alone nothing).
#pragma once

#include "XTypes.h"

class UInetConfig {
public:
    enum : SInt32 { kNoHelperErr = -5012, kNotConfiguredErr = -666 };
    enum : SInt16 {
        kNotConfiguredAlert = 1005,
        kGeneralAlert = 1006,
        kNamedHelperMissingAlert = 1007,
        kHelperMissingAlert = 1008
    };
    // How long LaunchURL waits for the opener's answer, and GetURLHelper
    // for xdg-mime's.
    enum : int { kOpenerWaitMs = 10000, kQueryWaitMs = 5000 };

    static SInt32 LaunchURL(const unsigned char* url);
    static SInt32 GetURLHelper(const unsigned char* scheme, unsigned char* appName);
    static void ReportErr(SInt32 err, const unsigned char* url);
    static void ExtractURLScheme(const unsigned char* url, unsigned char* scheme);
    // What the opener is given: the angle brackets around a URL taken
    // away, and "mailto:" before a bare "name@host".
    static void NormalizeURL(const unsigned char* url, unsigned char* out);
};
