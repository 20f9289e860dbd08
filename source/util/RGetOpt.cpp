/*
 * Checks a command line once, when the object is made, and answers questions about it afterwards.
 * Validate stops at the first error and leaves its code, its detail and the first non-option index
 * in the fields that GetErrorMessage and the getters read. FindOpt keeps no parsed list but walks
 * the arguments again on each call. The option string is copied, but only the pointer to the
 * arguments is kept, so they must outlive the object.
 */
#include "RGetOpt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "XPlatform.h"

RGetOpt::RGetOpt(int argc, const char* const* argv, const char* optionString) : itsArgc(argc), itsArgv(argv) {
    XAssert(argc >= 1);
    XAssert(argv);
    XAssert(optionString);
    // The buffer has one byte more than this limit, so 64 characters and the terminator just fit
    // the strcpy below.
    XAssert(strlen(optionString) <= size_t(kMaxOptionStrLen));
    strcpy(itsOptionString, optionString);
    Validate();
}

RGetOpt::RGetOpt(int argc, const char* const* argv, const char* optionString, const char* usage)
    : RGetOpt(argc, argv, optionString) {
    if (itsError == kNoError) return;
    char message[128];
    GetErrorMessage(message, sizeof message);
    fprintf(stderr, "%s\n%s\n", message, usage ? usage : "");
    exit(1);
}

SInt32 RGetOpt::OptionKind(char ch) const {
    // ":" itself is never an option letter.
    if (ch == ':') return 0;
    const char* p = strchr(itsOptionString, ch);
    if (p == nullptr) return 0;
    // With "ab:c", b gives 2, while a and c give 1; behind the last letter p[1] is the terminator.
    return p[1] == ':' ? 2 : 1;
}

void RGetOpt::Validate() {
    for (int i = 1; i < itsArgc; ++i) {
        const char* arg = itsArgv[i];
        if (arg == nullptr) {
            itsError = kFatal;
            return;
        }
        // Only a dash and exactly one character make an option, so "-", "--" and "-ab" are
        // non-option arguments.
        if (!IsOption(arg)) {
            if (strlen(arg) >= size_t(kMaxArgLen)) {
                itsError = kArgumentTooBig;
                itsErrorDetail = i;
                return;
            }
            // Index 0 is never examined, so 0 can mean that none was found yet.
            if (itsFirstNonOption == 0) itsFirstNonOption = i;
            continue;
        }
        char letter = arg[1];
        // Tested before the letter is looked up, so an unknown letter here is also reported as
        // beyond the list.
        if (itsFirstNonOption != 0) {
            itsError = kBeyondOptionList;
            itsErrorDetail = letter;
            return;
        }
        SInt32 kind = OptionKind(letter);
        if (kind == 0) {
            itsError = kNotRecognized;
            itsErrorDetail = letter;
            return;
        }
        if (kind == 1) continue;
        if (i + 1 >= itsArgc) {
            itsError = kNeedsArgument;
            itsErrorDetail = letter;
            return;
        }
        // Stepping onto the value keeps it from being checked as an option or recorded as the
        // first non-option argument.
        ++i;
        if (itsArgv[i] == nullptr) {
            itsError = kFatal;
            return;
        }
        if (strlen(itsArgv[i]) >= size_t(kMaxArgLen)) {
            itsError = kArgumentTooBig;
            itsErrorDetail = i;
            return;
        }
    }
}

// Walks the options as Validate does, so that the value of one option
// ("-A -f") is never taken for another option, and a value is never read
// past the last argument.
Boolean RGetOpt::FindOpt(char ch, char* text) const {
    SInt32 kind = OptionKind(ch);
    XAssert((kind == 2) == (text != nullptr));
    for (int i = 1; i < itsArgc && itsArgv[i] != nullptr; ++i) {
        const char* arg = itsArgv[i];
        if (!IsOption(arg)) return FALSE;  // the options end here
        SInt32 argKind = OptionKind(arg[1]);
        if (argKind == 0) return FALSE;
        if (arg[1] == ch) {
            if (kind != 2) return TRUE;
            if (i + 1 >= itsArgc || itsArgv[i + 1] == nullptr) return FALSE;
            // At most 1023 bytes are copied, which leaves room for the terminator; a longer value,
            // possible after a recorded error, is cut.
            size_t len = strnlen(itsArgv[i + 1], size_t(kMaxArgLen) - 1);
            memcpy(text, itsArgv[i + 1], len);
            text[len] = '\0';
            return TRUE;
        }
        if (argKind == 2) ++i;
    }
    return FALSE;
}

void RGetOpt::GetErrorMessage(char* text, SInt32 size) const {
    switch (itsError) {
        case kNoError: snprintf(text, size_t(size), "No error."); break;
        case kFatal: snprintf(text, size_t(size), "Fatal error."); break;
        case kNeedsArgument:
            snprintf(text, size_t(size), "The -%c option needs an argument.", char(itsErrorDetail));
            break;
        case kArgumentTooBig: snprintf(text, size_t(size), "Argument %d is too big.", int(itsErrorDetail)); break;
        case kBeyondOptionList:
            snprintf(text, size_t(size), "The -%c option is beyond the end of the option list.", char(itsErrorDetail));
            break;
        // Covers kNotRecognized, the one code without its own case.
        default: snprintf(text, size_t(size), "The -%c option is not recognized.", char(itsErrorDetail)); break;
    }
}
