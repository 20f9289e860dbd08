// The device's web methods: the last part of a per-map device URL, handed
// to the device by the web dispatcher. Method names come from the request
// line, parameters from its query: both are outside input.
#include "CRouter.h"

#include <strings.h>

#include <cstring>

#include "UWebURL.h"
#include "CWebStream.h"
#include "UString.h"

namespace {

Boolean IsMethod(const unsigned char* method, const char* name) {
    const size_t len = strlen(name);
    return method[0] == len && strncasecmp(reinterpret_cast<const char*>(method + 1), name, len) == 0;
}

// A page of the map's web folder is named by a plain file name: a name
// that could climb out of the folder or into another one is refused.
Boolean IsPlainPageName(const unsigned char* method) {
    const std::string_view name(reinterpret_cast<const char*>(method + 1), method[0]);
    return !name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

}  // namespace

Boolean CRouter::DoHTMLMethod(CWebStream* ws, const unsigned char* method) {
    if (IsPopupTextMethod(method)) {
        // The device's pop-up keeps no preformatted layout (unlike a
        // network's).
        return InsertPopupText(ws, FALSE);
    }
    if (IsMethod(method, "*status.gif")) {
        Str255 name;
        UWebURL::LookupStatusGifName(GetStatusLevel(), name);
        ws->WriteImageResource(name);
        return TRUE;
    }

    const unsigned char* page = method;
    if (IsMethod(method, "*acknowledge.cgi")) {
        Str255 message;
        if (ws->GetReadWrite() && ws->GetParamValueString("message"_p, message, TRUE)) {
            // The message goes into event lines and notifications: an
            // escaped line end must not start a line of its own there.
            UString::BlankControlCharacters(message + 1, message[0]);
            Acknowledge(message);
        }
        page = "!device.html"_p;
    } else if (!IsPlainPageName(method)) {
        return FALSE;
    }
    Str255 title;
    GetNickName(title);
    ws->SetTitle(title);
    return ws->WriteMapResource(page);
}
