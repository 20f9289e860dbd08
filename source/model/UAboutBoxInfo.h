// The texts that describe the running program: the About box and the
// credits (text resources by number: 800 the About text, 801 the GUI
// application's credits, 802 the daemon's), the web server's "About" page
// (text 800) and its "Stats" page.
//
// The texts are templates in the program's 'TEXT' resources, filled with
// FormFill through cAboutFiller, whose keys (any case) are:
//   ${_VERSION}      the application's version text
//   ${_ZLIBVERSION}  the version of the zlib the program runs with
//   ${_COMPILEDATE}  the date of the sources the build was made from,
//                    "Mmm d yyyy" (fixed at configuration, see the server
//                    folder's CMakeLists.txt), never the day of the build
//   ${_COMPILETIME}  "(Release time is deprecated.)"
//   ${_MWERKS}       "(Compiler Version is deprecated.)"
//   ${_BUILDTARGET}  the build target text
//   ${_BUILDNUMBER}  the build number text
// A field's argument is ignored; a key not in the table is written as the
// template engine writes every unknown key, "(NOT_FOUND: key)".
//
// Errors: a missing text resource throws -192 (kErrResNotFound) and makes
// nothing; a block that cannot be made throws -108. Main thread only.
#pragma once

#include "FormFill.h"
#include "XTypes.h"

class CStream;
class CWebStream;

class UAboutBoxInfo {
public:
    enum : SInt16 { kAboutText = 800, kCreditsText = 801, kDaemonCreditsText = 802 };

    // A new block, owned by the caller, with text resource textNumber
    // filled through the table.
    static Handle GetAboutBoxText(SInt16 textNumber);
    // Text 800 filled, inserted into the page as marked text.
    static void DoHTMLMethod_About(CWebStream* stream);
    // The machine statistics' long information, inserted into the page as
    // marked text.
    static void DoHTMLMethod_Stats(CWebStream* stream);

    // The machine statistics belong to the program above the server core
    // (each program has its own kind): the program installs how their long
    // information is written. Without one the Stats page is empty. Returns
    // the one it replaces.
    typedef void (*MachineStatsPrinter)(CStream* stream);
    static MachineStatsPrinter SetMachineStatsPrinter(MachineStatsPrinter printer);

    static const FormFillEntry cAboutFiller[];
    static const SInt32 cAboutFillerCount;

private:
    // Text resource textNumber filled into a new block (throws as above).
    static Handle FillTextResource(SInt16 textNumber);
    // The block inserted into the page as marked text, then freed.
    static void InsertAndFree(CWebStream* stream, Handle text);

    static MachineStatsPrinter cMachineStatsPrinter;
};
