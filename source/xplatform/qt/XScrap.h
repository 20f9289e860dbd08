// The system clipboard as a scrap of typed flavours (four-character
// types): the scrap calls of the framework over Qt's clipboard.
//
// 'TEXT' is the system's plain text: Mac Roman with CR line ends here,
// UTF-8 with LF line ends on the clipboard; a character Mac Roman lacks
// arrives as 0xA5, the bullet. Any other flavour travels as its bytes under
// a MIME type of its own, "application/x-topowatcher-scrap-" and the type
// in eight hex digits, which other programs pass over. Pictures ('PICT')
// are PNG bytes here: they are offered as image/png too, and another
// program's image/png reads as 'PICT'. A flavour marked
// kScrapFlavorMaskSenderOnly stays inside this program.
//
// While the clipboard holds what this program put, flavours read back
// exactly as put, with their flags; once another program has put
// something, its flavours are read from the clipboard with flags 0, and a
// put starts a new scrap. Putting a flavour again replaces it.
//
// Every change of the system clipboard, this program's puts included,
// counts one (GetScrapChangeCount), from the first scrap call made with
// the GUI application on.
//
// There is one scrap, the current one. The calls never assert: a NULL
// argument or a negative size is kErrParam; a flavour the scrap lacks is
// noTypeErr. Main thread only, with the GUI application made.
#pragma once

#include "XTypes.h"

typedef struct OpaqueScrapRef* ScrapRef;
typedef OSType ScrapFlavorType;
typedef UInt32 ScrapFlavorFlags;

enum : ScrapFlavorFlags {
    kScrapFlavorMaskNone = 0,
    kScrapFlavorMaskSenderOnly = 1,
    kScrapFlavorMaskTranslated = 2
};

enum : OSStatus { noTypeErr = -102 };

OSStatus GetCurrentScrap(ScrapRef* scrap);
OSStatus ClearCurrentScrap();
OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags* flags);
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, SInt32* size);
// Copies at most *byteCount bytes; *byteCount becomes the count copied.
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, SInt32* byteCount, void* destination);
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags flags, SInt32 size, const void* data);
// The clipboard's changes counted so far (wraps).
UInt32 GetScrapChangeCount();
