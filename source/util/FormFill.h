// Template filling: copies a text to a stream, replacing each placeholder
// by what a named fill function writes.
//
//   ${name}          the row of the table whose name equals `name` (ASCII
//                    letters in either case) writes the value
//   ${name:arg}      the same, and the function is handed `arg`
//   $${name:arg}     written back as ${name:arg}, unfilled
//   $${name}         written as "${", the text `name` filled, "}"
//
// The body runs to the closing brace that matches the opening one: braces
// inside it are counted and belong to the name or argument. The first colon,
// at any depth, ends the name; later colons are part of the argument.
// Nothing is trimmed. A name that no row takes writes
// "(NOT_FOUND: name)" and filling goes on.
//
// Templates come from files an administrator edits, so nothing in one can
// stop the program: a dollar sign that does not start a complete
// placeholder (no brace behind it, no matching closing brace, or a name or
// argument longer than kFormFillMaxText bytes) is ordinary text. What a
// fill function writes is never scanned again.
//
//     static void FillUser(CStream* s, const unsigned char*, void* data, const unsigned char*) {
//         s->Printf("%#s", static_cast<Message*>(data)->UserName());
//     }
//     static const FormFillEntry kTable[] = {{"User"_p, FillUser}, {nullptr, FillOther}};
//     FormFill(templateH, stream, kTable, 2, message, nullptr);
//
// A row with a NULL name takes every name that no earlier row took.
#pragma once

#include "CStream.h"
#include "XTypes.h"

// Writes the value of the placeholder `name` (with `argument`, empty when
// the placeholder has none) to the stream. `data` is the caller's value,
// passed through unchanged.
typedef void (*FormFillFunc)(CStream* stream, const unsigned char* name, void* data,
                             const unsigned char* argument);

// Called with after FALSE just before and TRUE just after each fill
// function runs, so the caller can act on its stream around each value.
typedef void (*FormFillCallback)(CStream* stream, void* data, Boolean after);

struct FormFillEntry {
    const unsigned char* name;  // NULL: every name
    FormFillFunc fn;
};

// The longest name or argument a placeholder may have.
enum { kFormFillMaxText = 253 };

// The whole text of a handle (locked meanwhile). An empty handle writes
// nothing.
void FormFill(Handle form, CStream* stream, const FormFillEntry* table, SInt32 count, void* data,
              FormFillCallback callback);

// formLen bytes of text; nothing when formLen is below 1.
void FormFillPtr(const char* form, SInt32 formLen, CStream* stream, const FormFillEntry* table,
                 SInt32 count, void* data, FormFillCallback callback);

// A length-prefixed string into another (they may be the same buffer);
// the result is cut at 255 bytes. A string without a dollar sign is copied
// as it is, with no stream made for it.
void FormFillStr(const unsigned char* srcP, unsigned char* destP, const FormFillEntry* table,
                 SInt32 count, void* data, FormFillCallback callback);

// Parses the placeholder whose dollar sign is at pos: sets name, argument
// (length-prefixed, at least 256 bytes each) and escaped, and returns the
// position just behind the closing brace, or -1 when the text there is no
// placeholder.
SInt32 scan_var(const char* formPtr, SInt32 formLen, SInt32 pos, unsigned char* name,
                unsigned char* argument, Boolean* escaped);

// Looks the name up in the table and fills it.
void insert_var(const unsigned char* name, const unsigned char* argument, CStream* stream,
                const FormFillEntry* table, SInt32 count, void* data, FormFillCallback callback);

// Writes an escaped placeholder back as a placeholder.
void insert_esc(const unsigned char* name, const unsigned char* argument, CStream* stream,
                const FormFillEntry* table, SInt32 count, void* data);
